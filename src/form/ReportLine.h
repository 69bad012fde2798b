#pragma once

#include <cstddef>

//! The report lines beside the log (RepLabel0 to RepLabel5), by what the program shows on
//! them. Lines 1, 2 and 5 carry nothing of the program's: the layout keeps their places.
enum class ReportLine : size_t {
    Throughput = 0,    //!< "Throughput: 8 000 000 T/s", every 100 ms of a run
    FrameError = 3,    //!< The latest failed frame read: "Error #121 at 1F"
    SaveProgress = 4,  //!< Frames written of all to write, in hex: "1A/3E8"
};

//! How many report lines a face gives the form.
inline constexpr size_t kReportLineCount = 6;
