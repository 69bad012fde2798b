#include "export/GapList.h"

#include <algorithm>
#include <string>

namespace {

//! Whether a gap at capture sample at belongs to an export of samples first to end - 1.
bool Belongs(uint64_t at, uint64_t first, uint64_t end, uint64_t captureSamples) {
    // After the last sample there is no time to fill: a gap at the capture's end (its last
    // reads failed) would only draw samples that the file never had.
    const bool inside = first < at && at < end && at < captureSamples;
    const bool atCaptureStart = at == first && first == 0 && at < captureSamples;
    return inside || atCaptureStart;
}

}  // namespace

std::vector<SampleGap> GapList::Within(const RunRecord& record, uint64_t first, uint64_t end,
                                       uint64_t captureSamples,
                                       const std::vector<SampleGap>& notKept) {
    std::vector<FrameNote> notes = record.failedFrames;
    std::stable_sort(notes.begin(), notes.end(), [](const FrameNote& a, const FrameNote& b) {
        return a.atSample < b.atSample;
    });
    std::vector<SampleGap> gaps;
    if (record.samplesPerFrame > 0) {
        for (const FrameNote& note : notes) {
            const uint64_t at = note.atSample;
            if (!Belongs(at, first, end, captureSamples)) continue;
            if (gaps.empty() || gaps.back().atSample != at - first)
                gaps.push_back({at - first, 0, {}, SampleGap::Kind::FailedFrames});
            gaps.back().samples += record.samplesPerFrame;
            gaps.back().notes.push_back("frame " + std::to_string(note.frame) +
                                        " failed with error #" + std::to_string(note.code));
        }
    }
    for (SampleGap gap : notKept) {
        // Before failed frames at the same place: the segment let go came first in time.
        const auto place =
            std::lower_bound(gaps.begin(), gaps.end(), gap.atSample,
                             [](const SampleGap& g, uint64_t at) { return g.atSample < at; });
        gaps.insert(place, std::move(gap));
    }
    return gaps;
}

uint64_t GapList::Unplaced(const RunRecord& record, uint64_t end) {
    if (record.framesFailed <= record.failedFrames.size()) return 0;
    uint64_t lastPlaced = 0;
    for (const FrameNote& note : record.failedFrames)
        lastPlaced = std::max(lastPlaced, note.atSample);
    // The frames not placed failed after the last one placed: beyond the export's end, they
    // concern it no more.
    if (!record.failedFrames.empty() && lastPlaced >= end) return 0;
    return record.framesFailed - record.failedFrames.size();
}
