#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "capture/RunProgress.h"
#include "console/ConsoleStatusLine.h"
#include "form/ReportLine.h"

//! The report lines of a run without a window, on standard error: the throughput at most once
//! a second, frame errors as they come but at most MaxErrorLines a second (then one line with
//! how many more there were), and the last save progress once the run has stopped.
//!
//! On a terminal (UseStatusLine), the throughput lines give way to one status line rewritten in
//! place, which also shows the save's progress; other lines are printed above it.
class ConsoleReports {
public:
    //! Frame error lines printed in one second at most.
    static constexpr int MaxErrorLines = 10;

    //! A report line now shows text.
    void Changed(ReportLine line, const std::string& text);
    //! The run has stopped: what is still to say.
    void RunStopped();

    //! Shows the run's progress on one line of terminal, rewritten in place, rather than the
    //! throughput lines.
    void UseStatusLine(std::FILE* terminal) { statusLine_.emplace(terminal); }
    //! Where the run stands now (none between runs); shown on the status line, if there is one.
    void Progress(const std::optional<RunProgress>& progress);
    //! Prints a line to stream, above the status line when there is one.
    void PrintAbove(std::FILE* stream, const std::string& text);

private:
    void PrintThroughput(const std::string& text);
    void PrintFrameError(const std::string& text);
    //! The line that says how many frame errors went unprinted, if any did.
    void PrintSkippedErrors();

    std::optional<ConsoleStatusLine> statusLine_;
    int64_t lastThroughputAt_ = 0;  //!< Counter time the throughput was last printed; 0: never
    std::string lastSaveProgress_;
    int64_t errorSecondBegan_ = 0;  //!< Counter time the current second of error lines began
    int errorLinesThisSecond_ = 0;
    uint64_t errorsSkipped_ = 0;
};
