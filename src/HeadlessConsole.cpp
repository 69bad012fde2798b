/*
 * Follows the main form through three signals and turns them into console lines. Log lines are
 * passed on as they come, while report lines are thinned by comparing counter times, with the
 * skipped errors counted for a later summary. When the run stops, what was held back is printed
 * first and then the event loop is ended with the status of the run's outcome.
 */
#include "HeadlessConsole.h"

#include <QCoreApplication>
#include <cstdio>

#include "MainUnit.h"
#include "platform/PerformanceCounter.h"

namespace {

// These are the line numbers that TMainForm passes to SetReport; the two files have to agree on
// them.
constexpr int kThroughputLine = 0;
constexpr int kFrameErrorLine = 3;
constexpr int kSaveProgressLine = 4;

void PrintLine(std::FILE* stream, const QString& text) {
    // A console that is gone must not cost the capture: a failed write is dropped, and the
    // stream's error flag cleared so that later lines are tried again.
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stream);
    // Without this an old failure would stay recorded on the stream after the console works again.
    std::clearerr(stream);
}

}  // namespace

HeadlessConsole::HeadlessConsole(TMainForm& form, QObject* parent)
    : QObject(parent), form_(form) {
    connect(&form, &TMainForm::statusLineAdded, this, &HeadlessConsole::PrintStatus);
    connect(&form, &TMainForm::reportChanged, this, &HeadlessConsole::PrintReport);
    connect(&form, &TMainForm::runStopped, this, &HeadlessConsole::RunStopped);
}

int HeadlessConsole::Status() const {
    switch (form_.LastRunOutcome()) {
        case TMainForm::RunOutcome::None:
            return kUsageOrNoBoard;
        case TMainForm::RunOutcome::Saved:
            return kSaved;
        case TMainForm::RunOutcome::SavedWithLosses:
            return kSavedWithLosses;
        case TMainForm::RunOutcome::NotSaved:
            break;
    }
    return kNotSaved;
}

void HeadlessConsole::Terminate() {
    if (form_.RunInProgress()) form_.StopButtonClick();
}

void HeadlessConsole::PrintStatus(const QString& text) { PrintLine(stdout, text); }

void HeadlessConsole::PrintReport(int line, const QString& text) {
    if (text.isEmpty()) return;  // the start clears the lines; nothing to tell
    switch (line) {
        case kThroughputLine: {
            const int64_t now = platform::QueryPerformanceCounter();
            // The form's timer sets this line every 100 ms. A text that comes less than one second
            // of counter ticks after the last printed one is dropped, and the first is printed at
            // once because the stored time is still 0.
            if (lastThroughputAt_ != 0 &&
                now - lastThroughputAt_ < platform::QueryPerformanceFrequency()) {
                return;
            }
            lastThroughputAt_ = now;
            PrintSkippedErrors();
            PrintLine(stderr, text);
            break;
        }
        case kFrameErrorLine:
            PrintFrameError(text);
            break;
        case kSaveProgressLine:
            lastSaveProgress_ = text;
            break;
        default:
            break;
    }
}

void HeadlessConsole::PrintFrameError(const QString& text) {
    const int64_t now = platform::QueryPerformanceCounter();
    // With 25 errors in one second the first 10 are printed and 15 counted. The summary follows
    // with the next throughput line, the next second's first error or the stop, whichever comes
    // first.
    if (now - errorSecondBegan_ >= platform::QueryPerformanceFrequency()) {
        PrintSkippedErrors();
        errorSecondBegan_ = now;
        errorLinesThisSecond_ = 0;
    }
    if (errorLinesThisSecond_ < MaxErrorLines) {
        ++errorLinesThisSecond_;
        PrintLine(stderr, text);
    } else {
        ++errorsSkipped_;
    }
}

void HeadlessConsole::PrintSkippedErrors() {
    if (errorsSkipped_ == 0) return;
    PrintLine(stderr, QStringLiteral("(%1 more frame errors)").arg(errorsSkipped_));
    errorsSkipped_ = 0;
}

void HeadlessConsole::RunStopped() {
    PrintSkippedErrors();
    if (!lastSaveProgress_.isEmpty()) PrintLine(stderr, lastSaveProgress_);
    lastSaveProgress_.clear();
    QCoreApplication::exit(Status());
}
