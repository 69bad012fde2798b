#pragma once

#include <cstdint>
#include <string>

//! Where a segment stands in a run recorded in segments (--split): what its own sidecar says
//! beyond what any capture's sidecar says. Each segment is a capture in its own right, and
//! still knows its place in the run and its neighbours.
struct SegmentPlace {
    uint32_t index = 0;          //!< 1 for the run's first segment, as in its file's name
    std::string runIndex;        //!< The run's index file, by name, in the same folder
    uint64_t firstSample = 0;    //!< Its first sample's index in the whole run
    std::string firstSampleUtc;  //!< When its first frame was read (ISO 8601)
    std::string previous;        //!< The segment before it, by file name; empty for the first
    std::string next;            //!< The segment after it; empty for the last, or while open
    //! Still being written (or never closed: the run crashed). Its sidecar's file fields then
    //! say how far the file is known good: the bytes made durable at the last sync, and their
    //! checksum.
    bool open = false;
};
