#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "export/CaptureSet.h"

//! `digirec compress` and `decompress` of a run in segments: every segment kept is converted
//! as one capture is (raw to .zst or back, read back and checked, its sidecar and summary
//! beside it), then the run's index is rewritten to name the new files. The source segments
//! are kept.
//!
//! The order is what a crash midway may leave: each segment in turn is written under a
//! temporary name, made durable, read back, given its sidecar and summary, then its name;
//! the index is replaced (atomically, durable) last. Until then it names the source segments,
//! all still there, and the run reads and verifies as before; the new files made so far lie
//! beside them, listed by nothing. A conversion that fails removes what it made.
//!
//! Only a run that ended is converted: one still recording, or stopped by a crash and not put
//! right (digirec verify --repair), has a segment without its end. Segments let go keep their
//! entry (and the name they had) in the index; segments already in the form asked for stay as
//! they are.
class RunConversion {
public:
    struct Outcome {
        std::vector<std::string> lines;  //!< What was done, one line each
        std::string problem;             //!< Why it stopped; empty when converted
        bool usage = false;              //!< The problem is the request's (exit status 2)
    };
    static Outcome Run(const CaptureSet& set, bool compress, const std::atomic<bool>& stop);
};
