#include "export/CaptureScan.h"

#include <algorithm>

namespace {

constexpr size_t kBlockSamples = size_t{1} << 18;  //!< 512 KiB: few system calls, cache-sized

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

}  // namespace

std::string CaptureScan::Run(CaptureReader& capture, uint64_t first, uint64_t count,
                             const std::vector<SampleGap>& gaps, ChannelActivity& activity,
                             ActivityColumns* columns) {
    if (std::string problem = capture.Seek(first); !problem.empty()) return problem;
    std::vector<uint16_t> block(static_cast<size_t>(std::min<uint64_t>(kBlockSamples, count)));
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
