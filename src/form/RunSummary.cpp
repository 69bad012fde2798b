#include "form/RunSummary.h"

#include <cstdio>

#include "description/GroupedDigits.h"

namespace {

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

//! The stop that the file's own failure forced leaves the frames read since then unwritten;
//! at any other stop the frames read after it were never part of the capture.
std::string Losses(const RunRecord& r) {
    std::string text;
    const auto add = [&text](const std::string& part) {
        text += text.empty() ? part : "; " + part;
    };
    if (r.framesFailed > 0) {
        std::string failed = GroupedDigits(r.framesFailed) + " failed read";
        if (r.framesFailed != 1) failed += 's';
        if (r.overruns > 0) failed += " (" + GroupedDigits(r.overruns) + " overruns)";
        if (!r.failedFrames.empty()) {
            failed += ", the first frame #" + std::to_string(r.failedFrames.front().frame) +
                      " with error " +
                      std::to_string(static_cast<int32_t>(r.failedFrames.front().code));
        }
        add(failed);
    }
    if (r.framesOddByteCount > 0)
        add(GroupedDigits(r.framesOddByteCount) + " with an odd byte count");
    if (RunCutShort(r) && r.framesNotKept > 0)
        add(GroupedDigits(r.framesNotKept) + " read but not written");
    if (!r.stalledSinceUtc.empty()) {
        add("the board stopped delivering at " + r.stalledSinceUtc + " (a frame read never " +
            "returned) after " + GroupedDigits(r.framesRead) +
            (r.framesRead == 1 ? " frame read" : " frames read"));
    }
    std::string said = text.empty() ? "no frame lost" : "frames lost: " + text;
    // After the last frame kept, a failed read costs the capture nothing; said all the same.
    if (r.framesFailedAfterStop > 0) {
        said += "; " + GroupedDigits(r.framesFailedAfterStop) + " failed read" +
                (r.framesFailedAfterStop == 1 ? "" : "s") + " after the stop, no loss";
    }
    // A short frame is in the file with every sample the board gave for it; whether the board
    // dropped the rest only the data can tell, so it is told apart from the losses.
    if (r.framesShort > 0) {
        said += "; " + GroupedDigits(r.framesShort) + " short frame" +
                (r.framesShort == 1 ? "" : "s") + " kept as delivered";
    }
    return said;
}

}  // namespace

std::vector<std::string> RunSummaryLines(const RunRecord& r, const std::string& captureFile,
                                         const std::string& sidecar) {
    // A compressed capture is the path given with .zst; the summary names the file written.
    std::string file = captureFile;
    if (r.compressed && !file.ends_with(".zst")) file += ".zst";
    if (r.compressed && r.compressed->bytes > 0) {
        file += " (" + GroupedDigits(r.compressed->bytes) + " bytes, " +
                Fixed(static_cast<double>(r.bytesInFile) / static_cast<double>(r.compressed->bytes),
                      1) +
                "x smaller)";
    }
    std::string written = "digirec: " + GroupedDigits(r.framesWritten) +
                          (r.framesWritten == 1 ? " frame, " : " frames, ") +
                          GroupedDigits(r.samplesInFile) + " samples in " + file + ", " +
                          Fixed(r.averageSamplesPerSecond / 1e6, 3) +
                          " M samples/s on average over " + Fixed(r.durationSeconds, 1) + " s";
    std::string lost = "digirec: " + Losses(r) + "; stopped: " + StopReasonText(r.stopReason);
    lost += sidecar.empty() ? "; no sidecar" : "; sidecar " + sidecar;
    return {written, lost};
}
