#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "commands/VerifyOptions.h"
#include "description/RunRecord.h"

//! Checks a capture file against its sidecar: its length and checksum, and on request the
//! simulated board's counter pattern. Reads the file once, block by block, in constant memory.
//! A run in segments is checked segment by segment, and as a chain (RunVerifier).
class CaptureVerifier {
public:
    //! What does not hold.
    enum class Problem {
        SidecarMissing,
        SidecarUnreadable,
        SidecarLaterVersion,
        CaptureMissing,
        CaptureUnreadable,
        Truncated,       //!< Shorter than the sidecar says
        Extended,        //!< Longer than the sidecar says
        Changed,         //!< Its checksum differs
        CounterBroken,   //!< The counter breaks where no gap is recorded
        SegmentMissing,  //!< A segment the run's index lists as kept is not there
        ChainBroken,     //!< The segments do not follow on as the index and their sidecars say
        RunNotEnded,     //!< The run's index was never written at its end (a crash)
    };

    struct Verdict {
        std::set<Problem> problems;      //!< Empty: everything holds
        std::vector<std::string> lines;  //!< What holds and what does not, in plain words
        bool Holds() const { return problems.empty(); }
    };

    static Verdict Check(const VerifyOptions& options);

    //! What a file's counter began and ended with, for the counter across segments.
    struct Ends {
        uint64_t samples = 0;  //!< Samples checked; 0: none (nor First, Last)
        uint16_t first = 0;
        uint16_t last = 0;
    };
    //! Checks the capture file at path against record (its sidecar's), into verdict. open: the
    //! segment of a run that is still being written, or was when the run stopped without its
    //! end: bytes past those record knows good are expected, and said. ends, when given,
    //! receives the counter's ends (with options.counter).
    static void CheckFile(const std::string& path, const RunRecord& record,
                          const VerifyOptions& options, bool open, Verdict& verdict,
                          Ends* ends = nullptr);
};
