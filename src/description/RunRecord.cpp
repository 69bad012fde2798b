/*
 * Judges from a record whether frames were lost; unkept frames count only if the file cut the run
 * short.
 */
#include "description/RunRecord.h"

bool RunCutShort(const RunRecord& r) {
    return r.stopReason == StopReason::WriteFailed || r.stopReason == StopReason::DiskTooSlow;
}

bool RunLostFrames(const RunRecord& r) {
    return r.framesFailed > 0 || r.framesOddByteCount > 0 ||
           (RunCutShort(r) && r.framesNotKept > 0) || !r.stalledSinceUtc.empty();
}
