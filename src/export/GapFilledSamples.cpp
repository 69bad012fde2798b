/*
 * Produces one packed value per time step by switching between reading the capture and repeating
 * the last value across a gap. Seek turns a time step into a file position, the next gap and what
 * is left of the current one; Read carries on from that state and updates it, so successive reads
 * join up. The constructor does not move the capture, so Seek comes before the first Read. The
 * description and the capture are held by reference and must outlive the object.
 */
#include "export/GapFilledSamples.h"

#include <algorithm>

namespace {
constexpr size_t kFilledBlockSamples = size_t{1} << 15;
}

GapFilledSamples::GapFilledSamples(const ExportDescription& description, CaptureReader& capture)
    : description_(description),
      capture_(capture),
      pack_(description.channels),
      bits_(description.channels.size() + (description.gaps.empty() ? 0 : 1)),
      gapBit_(description.gaps.empty() ? 0 : 1u << description.channels.size()),
      ticks_(description.Ticks()),
      block_(kFilledBlockSamples) {}

std::string GapFilledSamples::Seek(uint64_t tick) {
    const std::vector<SampleGap>& gaps = description_.gaps;
    uint64_t missingBefore = 0;  // gap time steps before the gap at hand
    gap_ = 0;
    gapLeft_ = 0;
    done_ = 0;
    // Gap positions count file samples while tick counts gap steps too, so each start is shifted
    // by the gaps already passed. With one gap of 50 at sample 100, tick 120 gives gapLeft_ 30 and
    // done_ 100, and tick 200 gives done_ 150.
    for (; gap_ < gaps.size(); ++gap_) {
        const uint64_t gapStart = gaps[gap_].atSample + missingBefore;
        if (tick < gapStart) break;
        if (tick < gapStart + gaps[gap_].samples) {
            // Within this gap: the rest of it comes first, then the samples after it.
            gapLeft_ = gapStart + gaps[gap_].samples - tick;
            done_ = gaps[gap_].atSample;
            ++gap_;
            break;
        }
        missingBefore += gaps[gap_].samples;
    }
    if (gapLeft_ == 0) done_ = std::min(tick - missingBefore, description_.samples);
    held_ = 0;
    if (done_ > 0) {
        // The sample before: what a gap right here holds.
        if (std::string problem = capture_.Seek(description_.firstSample + done_ - 1);
            !problem.empty())
            return problem;
        uint16_t before = 0;
        if (capture_.Read({&before, 1}) != 1) return capture_.Problem();
        held_ = pack_(before);
    }
    return capture_.Seek(description_.firstSample + done_);
}

size_t GapFilledSamples::Read(std::span<uint32_t> values) {
    const std::vector<SampleGap>& gaps = description_.gaps;
    size_t filled = 0;
    while (filled < values.size()) {
        // Gaps may share a position: done_ stands still while one is filled, so the next is taken
        // up before another sample is read.
        if (gapLeft_ == 0 && gap_ < gaps.size() && gaps[gap_].atSample == done_) {
            gapLeft_ = gaps[gap_].samples;
            ++gap_;
        }
        if (gapLeft_ > 0) {
            // A gap is made here without reading, and may be long.
            if (capture_.Stopped()) return 0;
            const auto count =
                static_cast<size_t>(std::min<uint64_t>(gapLeft_, values.size() - filled));
            std::fill_n(values.begin() + static_cast<ptrdiff_t>(filled), count, held_ | gapBit_);
            filled += count;
            gapLeft_ -= count;
            continue;
        }
        // Reading ends at the next gap's position, so a block never runs across a gap.
        const uint64_t end = gap_ < gaps.size() ? gaps[gap_].atSample : description_.samples;
        if (done_ >= end) break;
        const auto wanted = static_cast<size_t>(
            std::min<uint64_t>({end - done_, values.size() - filled, block_.size()}));
        const size_t got = capture_.Read({block_.data(), wanted});
        if (got == 0) return 0;
        for (size_t i = 0; i < got; ++i) values[filled + i] = pack_(block_[i]);
        held_ = values[filled + got - 1];
        filled += got;
        done_ += got;
    }
    return filled;
}
