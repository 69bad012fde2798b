#include "export/GapFilledSamples.h"

#include <gtest/gtest.h>

#include <vector>

#include "export/ExportTestFiles.h"

using namespace exporttest;

namespace {

std::vector<uint32_t> ReadAll(GapFilledSamples& samples, uint64_t fromTick, size_t step) {
    EXPECT_EQ(samples.Seek(fromTick), "");
    std::vector<uint32_t> values;
    std::vector<uint32_t> block(step);
    while (size_t got = samples.Read(block))
        values.insert(values.end(), block.begin(), block.begin() + got);
    return values;
}

}  // namespace

TEST(GapFilledSamples, HoldsTheLastValueAcrossAGapAndRaisesTheGapBit) {
    const std::string folder = Folder();
    // Capture samples 2 to 6 exported, channels 0 and 3 packed to bits 0 and 1; gaps before
    // the first exported sample (at the capture's start), after the second and at the end.
    WriteSamples(folder + "/capture.bin", {0xFFFF, 0xFFFF, 0x0001, 0x0008, 0x0009, 0x0000, 0x0008});
    ExportDescription d = Whole(5);
    d.firstSample = 2;
    d.captureSamples = 7;
    d.channels = {0, 3};
    d.names = {"D0", "D3"};
    d.gaps = {{0, 2, {}}, {2, 3, {}}, {5, 1, {}}};
    CaptureReader capture;
    ASSERT_EQ(capture.Open(folder + "/capture.bin"), "");
    GapFilledSamples samples(d, capture);
    EXPECT_EQ(samples.Bits(), 3u);
    ASSERT_EQ(samples.Ticks(), 11u);

    const std::vector<uint32_t> all = {0b100, 0b100, 0b01, 0b10, 0b110, 0b110,
                                       0b110, 0b11,  0b00, 0b10, 0b110};
    // From every step on, in blocks small and large: a session's entries each start anywhere.
    for (const size_t step : {size_t{1}, size_t{2}, size_t{64}}) {
        for (uint64_t tick = 0; tick <= all.size(); ++tick) {
            SCOPED_TRACE(testing::Message() << "from " << tick << ", blocks of " << step);
            EXPECT_EQ(ReadAll(samples, tick, step),
                      std::vector<uint32_t>(all.begin() + static_cast<ptrdiff_t>(tick), all.end()));
        }
    }
}

TEST(GapFilledSamples, HasNoGapBitWithoutGaps) {
    const std::string folder = Folder();
    WriteSamples(folder + "/capture.bin", {0x1234, 0xFFFF});
    const ExportDescription d = Whole(2);
    CaptureReader capture;
    ASSERT_EQ(capture.Open(folder + "/capture.bin"), "");
    GapFilledSamples samples(d, capture);
    EXPECT_EQ(samples.Bits(), 16u);
    EXPECT_EQ(ReadAll(samples, 0, 8), (std::vector<uint32_t>{0x1234, 0xFFFF}));
}
