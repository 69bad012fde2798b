#pragma once

#include <cstdint>
#include <string>

//! The report lines of a run without a window, on standard error: the throughput at most once
//! a second, frame errors as they come but at most MaxErrorLines a second (then one line with
//! how many more there were), and the last save progress once the run has stopped.
class ConsoleReports {
public:
    //! Frame error lines printed in one second at most.
    static constexpr int MaxErrorLines = 10;

    //! Report line n (RepLabel<n>) now shows text.
    void Changed(int line, const std::string& text);
    //! The run has stopped: what is still to say.
    void RunStopped();

private:
    void PrintThroughput(const std::string& text);
    void PrintFrameError(const std::string& text);
    //! The line that says how many frame errors went unprinted, if any did.
    void PrintSkippedErrors();

    int64_t lastThroughputAt_ = 0;  //!< Counter time the throughput was last printed; 0: never
    std::string lastSaveProgress_;
    int64_t errorSecondBegan_ = 0;  //!< Counter time the current second of error lines began
    int errorLinesThisSecond_ = 0;
    uint64_t errorsSkipped_ = 0;
};
