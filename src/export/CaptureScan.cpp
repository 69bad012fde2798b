#include "export/CaptureScan.h"

#include <algorithm>
#include <span>

namespace {

constexpr size_t kScannedBlockSamples = size_t{1}
                                        << 18;  //!< 512 KiB: few system calls, cache-sized

//! Where the scan is: samples taken and time steps passed (samples and gaps).
struct Place {
    uint64_t samples = 0;
    uint64_t ticks = 0;
    size_t gap = 0;  //!< The next gap
};

//! Passes the gaps that lie before the next sample.
void PassGaps(const std::vector<SampleGap>& gaps, Place& place, ChannelActivity& activity,
              ActivityColumns* columns) {
    while (place.gap < gaps.size() && gaps[place.gap].atSample == place.samples) {
        activity.Break();
        if (columns != nullptr) columns->MarkGap(place.ticks, gaps[place.gap].samples);
        place.ticks += gaps[place.gap].samples;
        ++place.gap;
    }
}

//! How many of the samples available may go in at once: up to the next gap or column.
uint64_t Piece(const std::vector<SampleGap>& gaps, const Place& place, uint64_t available,
               const ActivityColumns* columns) {
    uint64_t piece = available;
    if (place.gap < gaps.size()) piece = std::min(piece, gaps[place.gap].atSample - place.samples);
    if (columns != nullptr)
        piece = std::min(piece, columns->EndOfColumnAt(place.ticks) - place.ticks);
    return piece;
}

//! Feeds count samples from the capture's sample held on, read, into activity.
std::string FeedRead(CaptureReader& capture, uint64_t held, uint64_t count,
                     std::vector<uint16_t>& block, ChannelActivity& activity) {
    if (std::string problem = capture.Seek(held); !problem.empty()) return problem;
    block.resize(kScannedBlockSamples);
    for (uint64_t left = count; left > 0;) {
        const auto wanted = static_cast<size_t>(std::min<uint64_t>(block.size(), left));
        const size_t got = capture.Read(std::span(block).first(wanted));
        if (got == 0) return capture.Problem();
        activity.Feed(std::span<const uint16_t>(block).first(got));
        left -= got;
    }
    return {};
}

//! Feeds the largest node of summary (of level finest or above) that begins at the file's
//! sample at and ends by last into activity; the samples it held, 0 when none fits.
uint64_t FeedNode(const SampleSummary& summary, uint64_t at, uint64_t last, size_t finest,
                  ChannelActivity& activity) {
    for (size_t level = summary.Levels(); level-- > finest;) {
        const uint64_t span = SampleSummary::SpanOf(level);
        if (at % span != 0) continue;
        const uint64_t index = at / span;
        const uint64_t samples = summary.SamplesOf(level, index);
        if (samples == 0 || at + samples > last) continue;
        activity.Absorb(level == 0
                            ? SampleSummary::PartOf(summary.blocks[index], samples)
                            : SampleSummary::PartOf(summary.nodes[level - 1][index], samples));
        return samples;
    }
    return 0;
}

//! Feeds the capture's samples held from to end - 1 (no gap among them) into activity: the
//! summaries' nodes of level finest and above where they fit, the samples read elsewhere.
std::string FeedSummed(CaptureReader& capture, const CaptureSummaries& summaries, uint64_t from,
                       uint64_t end, size_t finest, std::vector<uint16_t>& block,
                       ChannelActivity& activity) {
    const std::vector<CaptureReader::Piece>& pieces = capture.Pieces();
    for (size_t k = 0; k < pieces.size() && from < end; ++k) {
        const CaptureReader::Piece& piece = pieces[k];
        if (piece.first + piece.samples <= from) continue;
        const SampleSummary* summary = summaries.Of(k);
        const uint64_t last = std::min(end, piece.first + piece.samples) - piece.first;
        for (uint64_t at = from - piece.first; at < last;) {
            uint64_t took = summary != nullptr ? FeedNode(*summary, at, last, finest, activity) : 0;
            if (took == 0) {
                // Read up to where the next node could begin.
                const uint64_t grain =
                    summary != nullptr ? SampleSummary::SpanOf(finest) : last - at;
                took = std::min(last, (at / grain + 1) * grain) - at;
                if (std::string problem =
                        FeedRead(capture, piece.first + at, took, block, activity);
                    !problem.empty())
                    return problem;
            }
            at += took;
        }
        from = piece.first + last;
    }
    return {};
}

}  // namespace

std::string CaptureScan::Summed(CaptureReader& capture, const CaptureSummaries& summaries,
                                uint64_t first, uint64_t count, const std::vector<SampleGap>& gaps,
                                ChannelActivity& activity, ActivityColumns* columns) {
    // The blocks hold counts alone; positions and pulses are in the nodes above them.
    const size_t finest = columns != nullptr ? 0 : 1;
    std::vector<uint16_t> block;
    Place place;
    PassGaps(gaps, place, activity, columns);
    while (place.samples < count) {
        const uint64_t piece = Piece(gaps, place, count - place.samples, columns);
        if (std::string problem =
                FeedSummed(capture, summaries, first + place.samples, first + place.samples + piece,
                           finest, block, activity);
            !problem.empty())
            return problem;
        if (columns != nullptr) columns->Take(place.ticks, activity);
        place.samples += piece;
        place.ticks += piece;
        PassGaps(gaps, place, activity, columns);
    }
    activity.Finish();
    return {};
}

std::string CaptureScan::Run(CaptureReader& capture, uint64_t first, uint64_t count,
                             const std::vector<SampleGap>& gaps, ChannelActivity& activity,
                             ActivityColumns* columns) {
    if (std::string problem = capture.Seek(first); !problem.empty()) return problem;
    std::vector<uint16_t> block(
        static_cast<size_t>(std::min<uint64_t>(kScannedBlockSamples, count)));
    Place place;
    PassGaps(gaps, place, activity, columns);
    while (place.samples < count) {
        const auto wanted =
            static_cast<size_t>(std::min<uint64_t>(block.size(), count - place.samples));
        const size_t got = capture.Read(std::span(block).first(wanted));
        if (got == 0) return capture.Problem();
        for (size_t at = 0; at < got;) {
            const auto piece = static_cast<size_t>(Piece(gaps, place, got - at, columns));
            activity.Feed(std::span<const uint16_t>(block).subspan(at, piece));
            if (columns != nullptr) columns->Take(place.ticks, activity);
            at += piece;
            place.samples += piece;
            place.ticks += piece;
            PassGaps(gaps, place, activity, columns);
        }
    }
    activity.Finish();
    return {};
}
