#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bench {

//! The driver's output: per part a title, then one row per figure with its bound, the ratio,
//! the target and whether it holds. Rows are printed as they come, so a long run shows its
//! progress; the tally decides the exit status.
class Report {
public:
    struct Row {
        std::string figure;
        std::string subject;
        std::string bound;
        std::string ratio = "-";
        std::string target = "-";
        std::optional<bool> holds;  //!< Empty: no target, the figure is for information
    };

    void Title(const std::string& text);
    void Section(const std::string& title, const std::string& note);
    void Add(const Row& row);
    void Note(const std::string& text);
    void Skipped(const std::string& reason);
    //! A measurement that could not be made (a child failed): counts against the exit status.
    void Failed(const std::string& reason);
    //! One line: targets measured, held, missed, failures.
    void Summary();
    //! 0 when every measured target holds and nothing failed; 1 otherwise.
    int ExitStatus() const;

private:
    int held_ = 0;
    int missed_ = 0;
    int failed_ = 0;
    int skipped_ = 0;
};

//! The middle value (the mean of the two middle ones for an even count); 0 for none.
double Median(std::vector<double> values);

std::string FormatRate(double samplesPerSecond);  //!< "1.23 GS/s"
std::string FormatSeconds(double seconds);        //!< "1.234 s", "12.3 us"
std::string FormatBytesPerSecond(double rate);    //!< "1.23 GB/s"
std::string FormatRatio(double ratio);            //!< "0.362"
std::string FormatMiB(uint64_t bytes);            //!< "1563 MiB"
//! "0.912 0.955 1.010": each run's value, in the order measured.
std::string FormatList(const std::vector<double>& values);

}  // namespace bench
