#pragma once

#include <QObject>

class QSocketNotifier;

//! SIGINT, SIGTERM and SIGHUP turned into a Qt signal on the thread that created this object,
//! so that a run without a window can be stopped as if its window were closed.
//!
//! Block() must run before any other thread exists (worker threads inherit the mask); the
//! signals then wait in a signal descriptor that the event loop watches, and no handler code
//! ever runs at an arbitrary moment.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    //! Keeps SIGINT, SIGTERM and SIGHUP from interrupting any thread of the process from now on.
    static void Block();
    //! Lets writes to a closed pipe fail instead of ending the process.
    static void IgnoreBrokenPipes();
    //! Gives them their usual effect back (ending the process), for when they cannot be watched.
    static void Unblock();

    //! Starts watching the blocked signals. Throws std::runtime_error when that is impossible.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

signals:
    //! SIGINT, SIGTERM or SIGHUP arrived.
    void received();

private:
    void Drain();

    int descriptor_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};
