// A picture's columns whose ends are moved to where a summary's blocks begin: each end moves
// only as far as allowed, the columns stay in order and none is left empty, and the time steps
// fall in the column whose ends hold them.

#include "export/ActivityColumns.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct AlignCase {
    const char* name;
    uint64_t ticks;
    size_t columns;
    uint64_t grain;  //!< Ends move to the nearest multiple of it
    uint64_t most;
    std::vector<uint64_t> ends;  //!< Every column's end afterwards
};

class ColumnEnds : public ::testing::TestWithParam<AlignCase> {};

TEST_P(ColumnEnds, MoveWhereAllowedAndHoldTheirTimeSteps) {
    const AlignCase& c = GetParam();
    ActivityColumns columns(c.ticks, c.columns);
    columns.AlignEnds([&](uint64_t tick) { return (tick + c.grain / 2) / c.grain * c.grain; },
                      c.most);
    std::vector<uint64_t> ends;
    for (size_t k = 0; k < columns.Columns().size(); ++k) {
        const uint64_t end = columns.EndOfColumnAt(ends.empty() ? 0 : ends.back());
        ends.push_back(end);
    }
    EXPECT_EQ(ends, c.ends);
    uint64_t start = 0;
    for (size_t k = 0; k < ends.size(); ++k) {
        EXPECT_EQ(columns.ColumnOf(start), k) << "first step of column " << k;
        EXPECT_EQ(columns.ColumnOf(ends[k] - 1), k) << "last step of column " << k;
        start = ends[k];
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Aligned, ColumnEnds,
    ::testing::Values(
        AlignCase{"AllMoved",             1000, 10, 64, 64,
                  {128, 192, 320, 384, 512, 576, 704, 832, 896, 1000}},
        AlignCase{"OnlyThoseCloseEnough", 1000, 10, 64, 10,
                  {100, 192, 300, 400, 500, 600, 704, 800, 896, 1000}},
        // Columns narrower than the grain: an end moves only where it empties no column.
        AlignCase{"NoColumnEmptied",      100,  10, 64, 64,
                  {10, 20, 30, 40, 50, 64, 70, 80, 90, 100}},
        AlignCase{"TheLastEndStaysAtTheEnd", 1010, 2, 64, 64, {512, 1010}}),
    [](const ::testing::TestParamInfo<AlignCase>& info) { return info.param.name; });
// clang-format on

}  // namespace
