#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "description/RunIndex.h"

//! What a path given to verify, inspect or export stands for: one capture file (beside its
//! sidecar), or a run recorded in segments, found from its index (CAPTURE_PATH.json, or
//! CAPTURE_PATH itself where no such file is and its index is), or from any of its segments,
//! whose sidecar names the index.
class CaptureSet {
public:
    //! Finds what path stands for. Empty, or why it cannot be read: an index that is damaged
    //! or of a later version is not taken for something else.
    std::string Find(const std::string& path);

    //! What a reader should know of how path was taken: a segment whose run's index is gone,
    //! or no longer lists it, is taken alone, as the capture of its own it also is. Empty when
    //! there is nothing to say.
    const std::string& Note() const { return note_; }
    //! Whether path is a run in segments; otherwise it is one capture file, CapturePath().
    bool Segmented() const { return segmented_; }
    //! The capture file, for one file; the index, for a run in segments.
    const std::string& CapturePath() const { return path_; }
    //! The run's index (valid when Segmented()).
    const RunIndex& Index() const { return index_; }
    //! A segment's file: its name in the index's folder.
    std::string SegmentPath(const SegmentEntry& entry) const;

    //! Every file of the capture: the capture file and its sidecar, or the index and each
    //! segment with its sidecar. What a command writes must be none of them.
    std::vector<std::string> Files() const;

    //! Samples of the segments let go that come before run sample at: a run's sample index
    //! less these is the sample's place among the samples the set holds.
    uint64_t NotKeptBefore(uint64_t runSample) const;

private:
    bool TryIndex(const std::string& indexPath, std::string& problem);
    //! Whether the index lists a segment of that file name.
    bool Lists(const std::string& file) const;

    std::string path_;
    bool segmented_ = false;
    std::string note_;
    RunIndex index_;
};
