#pragma once

#include <set>
#include <string>
#include <vector>

#include "commands/VerifyOptions.h"

//! Checks a capture file against its sidecar: its length and checksum, and on request the
//! simulated board's counter pattern. Reads the file once, block by block, in constant memory.
class CaptureVerifier {
public:
    //! What does not hold.
    enum class Problem {
        SidecarMissing,
        SidecarUnreadable,
        SidecarLaterVersion,
        CaptureMissing,
        CaptureUnreadable,
        Truncated,      //!< Shorter than the sidecar says
        Extended,       //!< Longer than the sidecar says
        Changed,        //!< Its checksum differs
        CounterBroken,  //!< The counter breaks where no gap is recorded
    };

    struct Verdict {
        std::set<Problem> problems;      //!< Empty: everything holds
        std::vector<std::string> lines;  //!< What holds and what does not, in plain words
        bool Holds() const { return problems.empty(); }
    };

    static Verdict Check(const VerifyOptions& options);
};
