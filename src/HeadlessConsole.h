#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

class TMainForm;

//! A run without a window, on the console: every log line on standard output, the report
//! lines on standard error (the throughput at most once a second, each frame error as it
//! comes, the last save progress when the run has stopped), and the end of the program once
//! the run has stopped.
class HeadlessConsole : public QObject {
    Q_OBJECT

public:
    //! The exit statuses of a run without a window.
    enum ExitStatus : int { kSaved = 0, kNotSaved = 1, kUsageOrNoBoard = 2 };

    explicit HeadlessConsole(TMainForm& form, QObject* parent = nullptr);

    //! What the process should return once the run has stopped.
    int Status() const;

public slots:
    //! SIGINT or SIGTERM: as closing the window and answering Yes. A signal that comes while
    //! the stop is already under way changes nothing.
    void Terminate();

private:
    void PrintStatus(const QString& text);
    void PrintReport(int line, const QString& text);
    void RunStopped();

    TMainForm& form_;
    int64_t lastThroughputAt_ = 0;  //!< Counter time the throughput was last printed; 0: never
    QString lastSaveProgress_;
};
