/*
 * Condenses sample frames into running per-line counts, within a budget of looks that refills with
 * time. Look() scans a frame without the lock and takes it only to add the results, so Tally()
 * waits just for those additions and copies a consistent set.
 */
#include "capture/ChannelWatch.h"

#include <algorithm>
#include <array>
#include <bit>

namespace {

//! Edges of each line between neighbouring samples: by the bits that change, so a quiet
//! frame costs little and a busy one at most a step per edge.
std::array<uint64_t, ChannelTally::Channels> EdgesIn(const uint16_t* samples, uint32_t count) {
    std::array<uint64_t, ChannelTally::Channels> edges{};
    for (uint32_t i = 1; i < count; ++i) {
        for (unsigned changed = samples[i] ^ samples[i - 1]; changed != 0; changed &= changed - 1)
            ++edges[static_cast<size_t>(std::countr_zero(changed))];
    }
    return edges;
}

}  // namespace

void ChannelWatch::Look(const uint16_t* samples, uint32_t count) {
    if (count == 0) return;
    const auto now = std::chrono::steady_clock::now();
    const std::chrono::duration<double> since = now - lastLook_;
    lastLook_ = now;
    // 10 ms earn 40 looks; fractions carry over, and the cap bounds the first call's huge
    // interval.
    looksLeft_ = std::min(LooksAtOnce, looksLeft_ + since.count() * LooksPerSecond);
    if (looksLeft_ < 1.0) return;
    looksLeft_ -= 1.0;
    uint16_t any = 0;
    uint16_t all = 0xFFFF;
    for (uint32_t i = 0; i < count; ++i) {
        any = static_cast<uint16_t>(any | samples[i]);
        all = static_cast<uint16_t>(all & samples[i]);
    }
    const bool countEdges = count > 1 && now >= nextEdgeCount_;
    std::array<uint64_t, ChannelTally::Channels> edges{};
    if (countEdges) {
        nextEdgeCount_ = now + EdgeEvery;
        edges = EdgesIn(samples, count);
    }
    const std::lock_guard lock(mutex_);
    ++tally_.frames;
    for (size_t line = 0; line < ChannelTally::Channels; ++line) {
        tally_.framesHigh[line] += (all >> line) & 1U;
        tally_.framesLow[line] += ((any >> line) & 1U) ^ 1U;
        tally_.edges[line] += edges[line];
    }
    if (countEdges) tally_.edgeSamples += count - 1;
}

ChannelTally ChannelWatch::Tally() const {
    const std::lock_guard lock(mutex_);
    return tally_;
}
