#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "description/FrameNote.h"

//! The failed and short frames of a run in segments, as the acquisition thread notes them,
//! for the collector's side to file under the segment where each gap lies. Their atSample
//! counts the whole run's samples.
//!
//! Frames fail or come short rarely, and the acquisition thread posts a message for each
//! failure anyway; a short lock then costs it nothing it does not already spend.
class FrameNoteFeed {
public:
    //! The notes taken out of the feed.
    struct Notes {
        std::vector<FrameNote> failed;
        std::vector<FrameNote> shortFrames;
    };

    //! The acquisition thread's side.
    void Failed(const FrameNote& note);
    void Short(const FrameNote& note);

    //! Takes out the notes whose atSample is below end (all of them, with end UINT64_MAX).
    Notes TakeBefore(uint64_t end);

private:
    std::mutex mutex_;  //!< Protects notes_
    Notes notes_;
};
