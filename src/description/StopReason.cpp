/*
 * Turns a stop reason into the key that a sidecar stores and the words that go beside it, and a
 * key back into its reason. One table serves both directions and is searched from the top. A new
 * reason needs its row there: without one it is written as "unknown" and read back as Unknown.
 */
#include "description/StopReason.h"

#include <array>
#include <utility>

namespace {

struct ReasonNames {
    StopReason reason;
    const char* key;
    const char* text;
};

// The size must match the rows. More rows do not compile; fewer leave entries with null pointers,
// which a std::string must not be compared with.
constexpr std::array<ReasonNames, 15> kReasons{{
    {StopReason::Unknown, "unknown", "unknown"},
    {StopReason::CompletionBit, "completion-bit",
     "the board signalled the end of the transmission (input bit 0)"},
    {StopReason::FrameLimit, "frame-limit", "the frame limit was reached"},
    {StopReason::ClosedByUser, "closed-by-user", "stopped by the user"},
    {StopReason::Signal, "signal", "a termination request (signal, Ctrl+C or a closed console)"},
    {StopReason::BoardSilent, "board-silent", "the board stopped delivering frames"},
    {StopReason::OutOfMemory, "out-of-memory", "no memory was left for frame buffers"},
    {StopReason::DiskTooSlow, "disk-too-slow", "the disk could not keep up with the board"},
    {StopReason::WriteFailed, "write-failed", "writing the capture file failed"},
    {StopReason::SampleLimit, "sample-limit", "the sample limit was reached"},
    {StopReason::TimeLimit, "time-limit", "the time limit was reached"},
    {StopReason::Split, "split", "the segment was full; the run went on in the next one"},
    {StopReason::DiskSpace, "low-disk-space",
     "the free space on the disk fell to the mark that --keep-free leaves"},
    {StopReason::Interrupted, "interrupted",
     "the run ended without its stop (a crash or a power cut)"},
    {StopReason::StopTrigger, "stop-trigger", "the stop trigger's condition was met"},
}};

const ReasonNames& NamesOf(StopReason reason) {
    for (const ReasonNames& names : kReasons) {
        if (names.reason == reason) return names;
    }
    // This fallback relies on Unknown standing first in the table.
    return kReasons[0];
}

}  // namespace

std::string StopReasonKey(StopReason reason) {
    return NamesOf(reason).key;
}

std::string StopReasonText(StopReason reason) {
    return NamesOf(reason).text;
}

StopReason StopReasonFromKey(const std::string& key) {
    for (const ReasonNames& names : kReasons) {
        if (key == names.key) return names.reason;
    }
    // No error, so that a file with a reason added later can still be read.
    return StopReason::Unknown;
}
