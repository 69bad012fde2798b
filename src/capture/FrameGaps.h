#pragma once

#include <cstdint>
#include <deque>
#include <mutex>

//! Where the reads of a run with a trigger failed, as the acquisition thread notes them, for
//! the trigger's gate: an edge or a pulse is never seen across a gap, since the samples that
//! would say what happened there are missing. Positions count the samples handed to the
//! collector before the gap.
//!
//! Reads fail rarely, and the acquisition thread posts a message for each failure anyway; a
//! short lock then costs it nothing it does not already spend.
class FrameGaps {
public:
    //! The acquisition thread's side: a gap lies before the sample at.
    void Note(uint64_t at);
    //! The collector's side: true when a gap not taken yet lies at or before the sample at;
    //! takes those.
    bool TakeUpTo(uint64_t at);

private:
    std::mutex mutex_;  //!< Protects gaps_
    std::deque<uint64_t> gaps_;
};
