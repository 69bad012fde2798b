#include "export/ActivityColumns.h"

#include <algorithm>

namespace {

//! a * b / d rounded down, or up, exactly: a capture's time steps times the columns may pass
//! 64 bits. Where the compiler has no 128-bit integer (32-bit builds) the product is taken a
//! bit of b at a time, keeping quotient and remainder apart so neither overflows.
uint64_t MulDiv(uint64_t a, uint64_t b, uint64_t d, bool roundUp) {
#ifdef __SIZEOF_INT128__
    __extension__ using Wide = unsigned __int128;
    const Wide product = Wide{a} * b + (roundUp ? d - 1 : 0);
    return static_cast<uint64_t>(product / d);
#else
    const uint64_t aQuotient = a / d;
    const uint64_t aRemainder = a % d;
    uint64_t quotient = 0;
    uint64_t remainder = 0;  // always below d
    for (int bit = 63; bit >= 0; --bit) {
        quotient *= 2;
        if (remainder >= d - remainder) {
            remainder -= d - remainder;
            ++quotient;
        } else {
            remainder *= 2;
        }
        if ((b >> bit & 1u) == 0) continue;
        quotient += aQuotient;
        if (aRemainder >= d - remainder) {
            remainder -= d - aRemainder;
            ++quotient;
        } else {
            remainder += aRemainder;
        }
    }
    return quotient + (roundUp && remainder != 0 ? 1 : 0);
#endif
}

}  // namespace

ActivityColumns::ActivityColumns(uint64_t ticks, size_t columns)
    : ticks_(std::max<uint64_t>(ticks, 1)),
      columns_(static_cast<size_t>(std::clamp<uint64_t>(ticks_, 1, std::max<size_t>(columns, 1)))) {
    // Column c ends at the first time step t with t * columns / ticks >= c + 1.
    ends_.reserve(columns_.size());
    for (size_t c = 0; c < columns_.size(); ++c)
        ends_.push_back(MulDiv(c + 1, ticks_, columns_.size(), true));
}

size_t ActivityColumns::ColumnOf(uint64_t tick) const {
    const auto end = std::upper_bound(ends_.begin(), ends_.end(), std::min(tick, ticks_ - 1));
    return static_cast<size_t>(end - ends_.begin());
}

uint64_t ActivityColumns::EndOfColumnAt(uint64_t tick) const {
    return ends_[ColumnOf(tick)];
}

void ActivityColumns::AlignEnds(const std::function<uint64_t(uint64_t)>& aligned, uint64_t most) {
    uint64_t previous = 0;
    // The last column ends with the time steps, wherever that is.
    for (size_t c = 0; c + 1 < ends_.size(); ++c) {
        const uint64_t end = ends_[c];
        const uint64_t moved = aligned(end);
        const uint64_t distance = moved > end ? moved - end : end - moved;
        if (distance <= most && moved > previous && moved < ends_[c + 1]) ends_[c] = moved;
        previous = ends_[c];
    }
}

void ActivityColumns::Take(uint64_t tick, const ChannelActivity& activity) {
    Column& column = columns_[ColumnOf(tick)];
    column.samples += activity.Position() - takenSamples_;
    takenSamples_ = activity.Position();
    for (int c = 0; c < ChannelActivity::Channels; ++c) {
        const uint64_t high = activity.HighSoFar(c);
        const uint64_t edges = activity.TransitionsSoFar(c);
        column.high[c] += high - takenHigh_[c];
        column.edges[c] += edges - takenEdges_[c];
        takenHigh_[c] = high;
        takenEdges_[c] = edges;
    }
}

void ActivityColumns::MarkGap(uint64_t tick, uint64_t length) {
    if (length == 0) return;
    const size_t last = ColumnOf(tick + length - 1);
    for (size_t column = ColumnOf(tick); column <= last; ++column) columns_[column].gap = true;
}
