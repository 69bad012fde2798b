#include "export/ActivityColumns.h"

#include <algorithm>

namespace {
// A capture's time steps times the columns may pass 64 bits.
__extension__ typedef unsigned __int128 Wide;
}  // namespace

ActivityColumns::ActivityColumns(uint64_t ticks, size_t columns)
    : ticks_(std::max<uint64_t>(ticks, 1)),
      columns_(static_cast<size_t>(std::clamp<uint64_t>(ticks_, 1, std::max<size_t>(columns, 1)))) {
}

size_t ActivityColumns::ColumnOf(uint64_t tick) const {
    const Wide column = Wide{std::min(tick, ticks_ - 1)} * columns_.size() / ticks_;
    return static_cast<size_t>(column);
}

uint64_t ActivityColumns::EndOfColumnAt(uint64_t tick) const {
    // The first time step t with t * columns / ticks >= column + 1.
    const auto next = Wide{ColumnOf(tick) + 1};
    return static_cast<uint64_t>((next * ticks_ + columns_.size() - 1) / columns_.size());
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
