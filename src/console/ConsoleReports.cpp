/*
 * Thins the stream of report texts into lines on standard error. Changed() sorts them by kind:
 * throughput and frame errors are limited by the performance counter, while save progress is held
 * until RunStopped(). Frame errors over the limit are counted, and the count is printed at the
 * next opportunity. With a status line, Progress() feeds it and PrintAbove() clears and redraws it
 * around other lines.
 */
#include "console/ConsoleReports.h"

#include <cstdio>

#include "console/ConsoleOutput.h"
#include "platform/PerformanceCounter.h"
#include "platform/Terminal.h"

void ConsoleReports::Changed(ReportLine line, const std::string& text) {
    if (text.empty()) return;  // the start clears the lines; nothing to tell
    switch (line) {
        case ReportLine::Throughput:
            PrintThroughput(text);
            break;
        case ReportLine::FrameError:
            PrintFrameError(text);
            break;
        case ReportLine::SaveProgress:
            lastSaveProgress_ = text;
            break;
        default:
            break;
    }
}

void ConsoleReports::Progress(const std::optional<RunProgress>& progress) {
    if (!statusLine_ || !progress) return;
    // Multiplying first keeps the fraction: 2,500,000 ticks at 1,000,000 a second give 2500 ms,
    // where dividing first would give 2000.
    const int64_t nowMs =
        platform::QueryPerformanceCounter() * 1000 / platform::QueryPerformanceFrequency();
    statusLine_->Update(*progress, nowMs);
}

void ConsoleReports::PrintAbove(std::FILE* stream, const std::string& text) {
    // Only a line for the same terminal would land on the status line; one for a file or a
    // pipe leaves it alone.
    const bool onTheLine = statusLine_ && (stream == stderr || platform::IsTerminal(stream));
    if (onTheLine) statusLine_->Clear();
    ConsoleOutput::PrintLine(stream, text);
    if (onTheLine) statusLine_->Redraw();
}

void ConsoleReports::RunStopped() {
    if (statusLine_) statusLine_->End();
    PrintSkippedErrors();
    if (!lastSaveProgress_.empty()) ConsoleOutput::PrintLine(stderr, lastSaveProgress_);
    // Keeps a later stop from printing this run's progress again.
    lastSaveProgress_.clear();
}

void ConsoleReports::PrintThroughput(const std::string& text) {
    if (statusLine_) return;  // the status line has the rate
    const int64_t now = platform::QueryPerformanceCounter();
    // Texts arriving within a second of the last one printed are dropped, not queued; 0 lets the
    // first through.
    if (lastThroughputAt_ != 0 && now - lastThroughputAt_ < platform::QueryPerformanceFrequency()) {
        return;
    }
    lastThroughputAt_ = now;
    PrintSkippedErrors();
    ConsoleOutput::PrintLine(stderr, text);
}

void ConsoleReports::PrintFrameError(const std::string& text) {
    const int64_t now = platform::QueryPerformanceCounter();
    // The second starts at an error, not on a clock boundary. Of 25 errors within it, 10 are
    // printed and 15 counted; the count comes out with the first error after that second, a
    // printed throughput line or the stop, whichever is first.
    if (now - errorSecondBegan_ >= platform::QueryPerformanceFrequency()) {
        PrintSkippedErrors();
        errorSecondBegan_ = now;
        errorLinesThisSecond_ = 0;
    }
    if (errorLinesThisSecond_ < MaxErrorLines) {
        ++errorLinesThisSecond_;
        PrintAbove(stderr, text);
    } else {
        ++errorsSkipped_;
    }
}

void ConsoleReports::PrintSkippedErrors() {
    if (errorsSkipped_ == 0) return;
    // Built up in place: g++ 12 at -O3 warns, wrongly, about "(" + std::string temporaries.
    std::string line = "(";
    line += std::to_string(errorsSkipped_);
    line += " more frame errors)";
    PrintAbove(stderr, line);
    errorsSkipped_ = 0;
}
