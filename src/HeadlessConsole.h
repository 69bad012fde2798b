#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

class TMainForm;

//! A run without a window, on the console: every log line on standard output, the report
//! lines on standard error (the throughput at most once a second, frame errors as they come
//! but at most MaxErrorLines a second, then one line with how many more there were, the last
//! save progress when the run has stopped), and the end of the program once the run has
//! stopped. A console that has gone away (a closed pipe or terminal) costs nothing but the
//! lines themselves.
class HeadlessConsole : public QObject {
    Q_OBJECT

public:
    //! The exit statuses of a run without a window.
    enum ExitStatus : int { kSaved = 0, kNotSaved = 1, kUsageOrNoBoard = 2, kSavedWithLosses = 3 };

    //! Frame error lines printed in one second at most.
    static constexpr int MaxErrorLines = 10;

    explicit HeadlessConsole(TMainForm& form, QObject* parent = nullptr);

    //! What the process should return once the run has stopped.
    int Status() const;

public slots:
    //! SIGINT, SIGTERM or SIGHUP: as closing the window and answering Yes. A signal that
    //! comes while the stop is already under way changes nothing.
    void Terminate();

private:
    void PrintStatus(const QString& text);
    void PrintReport(int line, const QString& text);
    void RunStopped();
    void PrintFrameError(const QString& text);
    //! The line that says how many frame errors went unprinted, if any did.
    void PrintSkippedErrors();

    TMainForm& form_;
    int64_t lastThroughputAt_ = 0;  //!< Counter time the throughput was last printed; 0: never
    QString lastSaveProgress_;
    int64_t errorSecondBegan_ = 0;  //!< Counter time the current second of error lines began
    int errorLinesThisSecond_ = 0;
    uint64_t errorsSkipped_ = 0;
};
