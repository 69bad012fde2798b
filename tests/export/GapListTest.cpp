#include "export/GapList.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

RunRecord WithFailedFrames(const std::vector<uint64_t>& atSamples) {
    RunRecord record;
    record.samplesPerFrame = 100;
    uint32_t frame = 10;
    for (const uint64_t at : atSamples) record.failedFrames.push_back({frame++, 31, at, 0});
    record.framesFailed = record.failedFrames.size();
    return record;
}

//! (position, missing samples) of each gap.
std::vector<std::pair<uint64_t, uint64_t>> Places(const std::vector<SampleGap>& gaps) {
    std::vector<std::pair<uint64_t, uint64_t>> places;
    for (const SampleGap& gap : gaps) places.emplace_back(gap.atSample, gap.samples);
    return places;
}

}  // namespace

TEST(GapList, TakesTheFailedFramesWithinTheExportAndMergesNeighbours) {
    // A capture of 1000 samples; failed frames of 100 samples.
    struct Case {
        const char* name;
        std::vector<uint64_t> failedAt;
        uint64_t first, end;
        std::vector<std::pair<uint64_t, uint64_t>> gaps;
    };
    const Case cases[] = {
        // Nothing is drawn after the last sample: failures there lost nothing the file shows.
        {"WholeCaptureKeepsItsStartNotItsEnd",
         {0, 500, 500, 1000},
         0,
         1000,
         {{0, 100}, {500, 200}}},
        // A part starts and ends with a sample: the gaps on its edges lie outside it.
        {"PartDropsItsEdges", {200, 500, 700}, 200, 700, {{300, 100}}},
        {"PartAtTheCaptureStart", {0, 500}, 0, 500, {{0, 100}}},
        {"PartAtTheCaptureEnd", {500, 1000}, 500, 1000, {}},
        {"OutsideThePart", {100, 900}, 200, 800, {}},
        {"BeyondTheCaptureEnd", {1200}, 0, 1000, {}},
        {"NotesOutOfOrder", {600, 300, 600}, 0, 1000, {{300, 100}, {600, 200}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto gaps = GapList::Within(WithFailedFrames(c.failedAt), c.first, c.end, 1000);
        EXPECT_EQ(Places(gaps), c.gaps);
    }
}

TEST(GapList, NamesEachFrameOfAGap) {
    RunRecord record = WithFailedFrames({500, 500});
    record.failedFrames[1].code = 1117;
    const auto gaps = GapList::Within(record, 0, 1000, 1000);
    ASSERT_EQ(gaps.size(), 1u);
    EXPECT_EQ(gaps[0].notes, (std::vector<std::string>{"frame 10 failed with error #31",
                                                       "frame 11 failed with error #1117"}));
}

TEST(GapList, CountsFailedFramesTheRecordDoesNotPlaceOnlyWhereTheyCanMatter) {
    RunRecord record = WithFailedFrames({100, 800});
    record.framesFailed = 7;  // five more than it kept notes of: all after sample 800
    EXPECT_EQ(GapList::Unplaced(record, 1000), 5u);
    EXPECT_EQ(GapList::Unplaced(record, 700), 0u) << "the export ends before they happened";
    record.framesFailed = 2;
    EXPECT_EQ(GapList::Unplaced(record, 1000), 0u);
    RunRecord noNotes;
    noNotes.framesFailed = 3;
    EXPECT_EQ(GapList::Unplaced(noNotes, 1000), 3u);
}
