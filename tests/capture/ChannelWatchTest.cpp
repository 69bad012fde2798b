// The live view of the lines: what the collector's look at each frame makes of them, and what
// a reader makes of two tallies.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "capture/ChannelStates.h"
#include "capture/ChannelWatch.h"

namespace {

std::vector<uint16_t> Constant(uint16_t value, size_t count = 8192) {
    return std::vector<uint16_t>(count, value);
}

std::vector<uint16_t> Counter(size_t count = 8192) {
    std::vector<uint16_t> samples(count);
    for (size_t k = 0; k < count; ++k) samples[k] = static_cast<uint16_t>(k);
    return samples;
}

struct WatchCase {
    const char* name;
    std::vector<std::vector<uint16_t>> frames;  //!< Looked at between the two tallies
    const char* letters;                        //!< D15 first
    int busiest;
    double busiestPerSample;
};

TEST(ChannelWatch, TellsEachLineLowHighOrTogglingAndTheBusiestsRate) {
    const WatchCase cases[] = {
        {"Quiet", {Constant(0x00F0)}, "0000000011110000", -1, 0.0},
        // D0 changes at every sample, D12 once in the frame, the three above never.
        {"Counter", {Counter()}, "000~~~~~~~~~~~~~", 0, 1.0},
        // Each frame steady, but D3 high in one and low in the next: it toggled.
        {"LevelsChangingBetweenFrames",
         {Constant(0x0008), Constant(0x0000)},
         "000000000000~000",
         -1,
         0.0},
        {"NothingLookedAt", {}, "????????????????", -1, 0.0},
        // Frames without samples (a failed read) tell nothing.
        {"EmptyFrame", {std::vector<uint16_t>{}}, "????????????????", -1, 0.0},
    };
    for (const WatchCase& c : cases) {
        ChannelWatch watch;
        const ChannelTally before = watch.Tally();
        for (const std::vector<uint16_t>& frame : c.frames)
            watch.Look(frame.data(), static_cast<uint32_t>(frame.size()));
        const ChannelStates lines = ChannelStates::Between(before, watch.Tally());
        EXPECT_EQ(lines.Letters(), c.letters) << c.name;
        EXPECT_EQ(lines.Known(), std::string(c.letters) != "????????????????") << c.name;
        // Edges are counted in the first frame of each stretch (ChannelWatch::EdgeEvery); a
        // slow machine may count them in a later frame too, of the same pattern here.
        if (c.busiest >= 0) {
            EXPECT_EQ(lines.busiest, c.busiest) << c.name;
            EXPECT_DOUBLE_EQ(lines.busiestPerSample, c.busiestPerSample) << c.name;
        }
    }
}

TEST(ChannelWatch, AReaderWithTheTallyOfAnEarlierRunSeesThisOneFromItsStart) {
    ChannelWatch earlier;
    for (int frame = 0; frame < 3; ++frame) earlier.Look(Counter().data(), 8192);
    ChannelWatch now;
    now.Look(Constant(0x8000).data(), 8192);
    EXPECT_EQ(ChannelStates::Between(earlier.Tally(), now.Tally()).Letters(), "1000000000000000");
}

}  // namespace
