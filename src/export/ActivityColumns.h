#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "description/ChannelActivity.h"

//! A capture's time cut into columns for a picture: each column a stretch of time steps (the
//! samples and the gaps' missing samples), and for each the samples it holds, how many of them
//! each channel had high, its edges, and whether a gap falls in it. Its size depends on the
//! columns alone, never on the capture's.
class ActivityColumns {
public:
    struct Column {
        uint64_t samples = 0;
        bool gap = false;
        std::array<uint64_t, ChannelActivity::Channels> high{};
        std::array<uint64_t, ChannelActivity::Channels> edges{};
    };

    //! ticks time steps over at most columns columns (fewer for fewer time steps; at least 1).
    ActivityColumns(uint64_t ticks, size_t columns);

    uint64_t Ticks() const { return ticks_; }
    const std::vector<Column>& Columns() const { return columns_; }
    //! The column that time step tick falls in.
    size_t ColumnOf(uint64_t tick) const;
    //! The first time step after tick's column.
    uint64_t EndOfColumnAt(uint64_t tick) const;

    //! Moves the columns' ends to the time steps aligned() gives for them (the nearest place
    //! where a capture's summary has a block begin), each no further than most time steps from
    //! where it was and still after the one before. A picture of a huge capture then reads no
    //! sample at its columns' edges; while most is a small part of a column, the picture
    //! differs at most by a shade's last step. Before anything is taken.
    void AlignEnds(const std::function<uint64_t(uint64_t)>& aligned, uint64_t most);

    //! Adds what activity took in since the last call, all of it within tick's column.
    void Take(uint64_t tick, const ChannelActivity& activity);
    //! Marks the columns of time steps tick to tick + length - 1 as holding a gap.
    void MarkGap(uint64_t tick, uint64_t length);

private:
    uint64_t ticks_;
    std::vector<Column> columns_;
    std::vector<uint64_t> ends_;  //!< Each column's first time step after it, ascending
    uint64_t takenSamples_ = 0;
    std::array<uint64_t, ChannelActivity::Channels> takenHigh_{};
    std::array<uint64_t, ChannelActivity::Channels> takenEdges_{};
};
