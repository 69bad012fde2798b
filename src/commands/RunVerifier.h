#pragma once

#include "commands/CaptureVerifier.h"
#include "commands/VerifyOptions.h"
#include "export/CaptureSet.h"

//! Checks a run recorded in segments: each segment it keeps against its own sidecar (length,
//! checksum, and on request the counter), and the chain: the segments numbered in order, each
//! starting where the one before it ended, their sidecars naming their neighbours and agreeing
//! with the index, the index's totals, and the counter running on from one segment into the
//! next. Segments let go are said, and are no fault; a run whose index never saw its end (a
//! crash) is one, with what its open segment holds.
class RunVerifier {
public:
    static CaptureVerifier::Verdict Check(const CaptureSet& set, const VerifyOptions& options);
};
