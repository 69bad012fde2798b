/*
 * Compares each sample with its predecessor in stretches, and goes through a stretch one by one
 * only when the quick pass finds a break. The last sample and position carry over between Feed
 * calls, so a break at a block boundary is found too.
 */
#include "commands/CounterCheck.h"

#include <algorithm>

namespace {

//! Samples checked in one branch-free pass before looking closer.
constexpr size_t kStretch = 4096;

//! True when every sample in [samples, samples + count) follows the one before it.
bool Unbroken(const uint16_t* samples, size_t count, uint16_t before) {
    // Needs at least one sample. The cast wraps, so 0 after 65,535 gives 0; any other step leaves
    // a bit set in differs.
    uint16_t differs = static_cast<uint16_t>(samples[0] - before - 1);
    for (size_t k = 1; k < count; ++k) {
        differs |= static_cast<uint16_t>(samples[k] - samples[k - 1] - 1);
    }
    return differs == 0;
}

}  // namespace

CounterCheck::CounterCheck(std::vector<uint64_t> expectedGaps, uint64_t unlistedFrom)
    : gaps_(std::move(expectedGaps)), unlistedFrom_(unlistedFrom) {
    std::sort(gaps_.begin(), gaps_.end());
}

void CounterCheck::Feed(const uint16_t* samples, size_t count) {
    size_t k = 0;
    if (position_ == 0 && count > 0) {
        // The first sample has none before it.
        first_ = samples[0];
        last_ = samples[0];
        k = 1;
        position_ = 1;
    }
    while (k < count) {
        const size_t stretch = std::min(kStretch, count - k);
        if (!Unbroken(samples + k, stretch, last_)) {
            for (size_t n = 0; n < stretch; ++n) {
                const uint16_t sample = samples[k + n];
                // position_ moves only after the stretch, so position_ + n is the index in the
                // whole capture.
                if (sample != static_cast<uint16_t>(last_ + 1)) Break(position_ + n);
                last_ = sample;
            }
        }
        last_ = samples[k + stretch - 1];
        k += stretch;
        position_ += stretch;
    }
}

// Indices must arrive in rising order, as nextGap_ never goes back. With gaps at 100 and 200, a
// break at 150 passes 100 and is unexpected; one at 200 is then expected.
void CounterCheck::Break(uint64_t at) {
    while (nextGap_ < gaps_.size() && gaps_[nextGap_] < at) ++nextGap_;
    if (nextGap_ < gaps_.size() && gaps_[nextGap_] == at) {
        ++expectedBreaks_;
        return;
    }
    if (at >= unlistedFrom_) ++pastList_;
    ++breaks_;
    if (firstBreaks_.size() < BreaksKept) firstBreaks_.push_back(at);
}
