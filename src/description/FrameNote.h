#pragma once

#include <cstdint>

//! A frame of a run that did not reach the capture file whole: one that failed (its samples
//! are missing from the file) or one that came short (fewer samples than asked for).
struct FrameNote {
    uint32_t frame = 0;     //!< Its index among the frames the run attempted, from 0
    uint32_t code = 0;      //!< The device library's error code, or the program's own; 0: none
    uint64_t atSample = 0;  //!< Samples in the capture file before it: where its gap lies
    uint32_t samples = 0;   //!< Samples of it in the file (0 for a failed frame)

    bool operator==(const FrameNote&) const = default;
};
