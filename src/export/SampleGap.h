#pragma once

#include <cstdint>
#include <string>
#include <vector>

//! A stretch of the run's time that the capture has no samples for: frames whose read failed
//! are absent from the file, and the samples after them follow on as if no time had passed;
//! so are the segments of a run in segments that were let go to keep the disk from filling.
//! The exports put the missing time back and mark it.
struct SampleGap {
    //! Failed frames: the board delivered nothing. NotKept: the samples were recorded, and
    //! their segment was removed afterwards (--keep, --keep-free).
    enum class Kind { FailedFrames, NotKept };

    uint64_t atSample = 0;  //!< Exported samples before it (0: it comes first)
    uint64_t samples = 0;   //!< How many samples are missing
    //! What went missing, one per frame ("frame 12 failed with error #31") or segment, for
    //! comments
    std::vector<std::string> notes;
    Kind kind = Kind::FailedFrames;

    //! What made the gaps, in words: "failed frames", "segments not kept", or both.
    static std::string KindsOf(const std::vector<SampleGap>& gaps) {
        bool failed = false;
        bool notKept = false;
        for (const SampleGap& gap : gaps) (gap.kind == Kind::NotKept ? notKept : failed) = true;
        if (failed && notKept) return "failed frames, segments not kept";
        return notKept ? "segments not kept" : "failed frames";
    }
};
