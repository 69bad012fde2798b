#pragma once

#include <cstdint>
#include <string>
#include <vector>

//! A stretch of the run's time that the capture file has no samples for: frames whose read
//! failed are absent from the file, and the samples after them follow on as if no time had
//! passed. The exports put the missing time back and mark it.
struct SampleGap {
    uint64_t atSample = 0;  //!< Exported samples before it (0: it comes first)
    uint64_t samples = 0;   //!< How many samples are missing
    //! What went missing, one per frame ("frame 12 failed with error #31"), for comments
    std::vector<std::string> notes;
};
