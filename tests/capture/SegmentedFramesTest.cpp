#include "capture/SegmentedFrames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "capture/FrameBuffer.h"
#include "description/RunIndexFile.h"
#include "description/Sidecar.h"
#include "description/Xxh3Checksum.h"
#include "support/Pipeline.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kPoints = 16;  // samples per frame: 32 bytes

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ChecksumOf(const std::string& bytes) {
    Xxh3Checksum checksum;
    checksum.Update(bytes.data(), bytes.size());
    return checksum.Hex();
}

//! A disk for the run's watch: capacity bytes, less what the segment files in the folder hold
//! (their sidecars are too small to count here).
struct FakeDisk {
    std::atomic<uint64_t> capacity{uint64_t{1} << 40};
    std::atomic<int> queries{0};

    uint32_t Query(const std::string& path, platform::DiskSpace& space) {
        uint64_t used = 0;
        for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path())) {
            if (entry.path().extension() == ".bin") used += entry.file_size();
        }
        space.capacity = capacity;
        space.available = capacity - std::min<uint64_t>(capacity, used);
        ++queries;
        return 0;
    }
    //! Waits until the watch has looked at the disk twice more: once after what is written.
    void AwaitLooks() {
        const int seen = queries;
        for (int i = 0; i < 10'000 && queries < seen + 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

//! A segmented sink on its own, fed by hand as the collector feeds it, with frames of a
//! 16-bit counter.
struct SegmentRun {
    RecordingTarget window;
    FramePool pool{kPoints};
    FrameNoteFeed feed;
    FakeDisk disk;
    CaptureFile first;
    std::string path = TempPath("cap.bin");
    std::unique_ptr<SegmentedFrames> sink;
    uint16_t next = 0;

    SegmentRun(const SplitOptions& split, double clockHz = 0.0) {
        for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
            fs::remove(entry.path());
        EXPECT_EQ(first.Create(RunIndexFile::SegmentPath(path, 1)), 0u);
        SegmentSeries::Setup setup;
        setup.capturePath = path;
        setup.base.samplesPerFrame = kPoints;
        setup.base.sampleClockHz = clockHz;
        setup.split = split;
        setup.diskSpace = [this](const std::string& p, platform::DiskSpace& s) {
            return disk.Query(p, s);
        };
        sink = std::make_unique<SegmentedFrames>(pool, first, *window.port, 0, setup, feed);
        sink->Prepare();
    }
    ~SegmentRun() { sink.reset(); }

    //! Keeps frames of samples each; written one by one as they come, or all at the stop.
    void Keep(const std::vector<uint32_t>& samples, bool oneByOne) {
        for (const uint32_t count : samples) {
            uint16_t* buffer = pool.Make();
            for (uint32_t i = 0; i < count; ++i) buffer[i] = next++;
            FrameBuffer::SampleCount(buffer) = count;
            sink->Keep(buffer);
            if (oneByOne) sink->WriteDue(true);
        }
    }
    //! The run's stop: the sink finishes, then the session describes the last segment.
    void Finish(StopReason reason = StopReason::ClosedByUser) {
        ASSERT_EQ(sink->Finish(), FrameSink::Result::Saved);
        RunRecord run;
        run.stopReason = reason;
        run.samplesPerFrame = kPoints;
        EXPECT_TRUE(sink->Series()->Finish(run, feed.TakeBefore(UINT64_MAX)).empty());
        toldAtStop = sink->Series()->TakeToldAtStop();
    }
    RunIndex Index() const {
        const RunIndexFile::ReadResult read = RunIndexFile::Read(RunIndexFile::PathFor(path));
        EXPECT_EQ(read.status, RunIndexFile::ReadResult::Status::Read) << read.problem;
        return read.index;
    }
    std::string Segment(uint32_t index) const { return RunIndexFile::SegmentPath(path, index); }
    //! Waits (within a bound) until the window has heard of event.
    bool AwaitEvent(SegmentEvent event) const {
        for (int i = 0; i < 10'000 && Events(event).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return !Events(event).empty();
    }
    //! The segments an event was posted for, then those the stop told of.
    std::vector<uint32_t> Events(SegmentEvent event) const {
        std::vector<uint32_t> indices;
        for (const auto& m : window.Of(UM_SEGMENT))
            if (m.wParam == static_cast<uint32_t>(event)) indices.push_back(m.lParam);
        for (const msg::Segment& told : toldAtStop)
            if (told.event == event) indices.push_back(told.index);
        return indices;
    }
    std::vector<msg::Segment> toldAtStop;
};

struct SplitCase {
    const char* name;
    SplitOptions split;
    double clockHz;
    std::vector<uint32_t> frames;    //!< Samples of each frame kept
    std::vector<uint32_t> segments;  //!< Frames in each segment
};

void PrintTo(const SplitCase& c, std::ostream* out) {
    *out << c.name;
}

SplitOptions BySize(uint64_t bytes) {
    SplitOptions split;
    split.bytes = bytes;
    return split;
}

SplitOptions ByTime(uint64_t ms) {
    SplitOptions split;
    split.ms = ms;
    return split;
}

class SegmentSplit : public ::testing::TestWithParam<std::tuple<SplitCase, bool>> {};

TEST_P(SegmentSplit, EndsEachSegmentOnItsBoundaryAndTheSeriesIsTheUnsplitFile) {
    const auto& [c, oneByOne] = GetParam();
    SegmentRun run(c.split, c.clockHz);
    run.Keep(c.frames, oneByOne);
    run.Finish();

    const RunIndex index = run.Index();
    ASSERT_EQ(index.segments.size(), c.segments.size());
    EXPECT_TRUE(index.ended);
    std::string whole;
    size_t frame = 0;
    uint64_t firstSample = 0;
    for (uint32_t k = 1; k <= c.segments.size(); ++k) {
        SCOPED_TRACE("segment " + std::to_string(k));
        uint64_t samples = 0;
        for (uint32_t f = 0; f < c.segments[k - 1]; ++f) samples += c.frames[frame++];
        const std::string bytes = Bytes(run.Segment(k));
        EXPECT_EQ(bytes.size(), 2 * samples);
        whole += bytes;

        const Sidecar::ReadResult sidecar = Sidecar::Read(Sidecar::PathFor(run.Segment(k)));
        ASSERT_EQ(sidecar.status, Sidecar::ReadResult::Status::Read) << sidecar.problem;
        const RunRecord& r = sidecar.record;
        ASSERT_TRUE(r.segment);
        EXPECT_EQ(r.segment->index, k);
        EXPECT_EQ(r.segment->firstSample, firstSample);
        EXPECT_FALSE(r.segment->open);
        EXPECT_EQ(r.segment->previous,
                  k > 1 ? fs::path(run.Segment(k - 1)).filename().string() : "");
        EXPECT_EQ(r.segment->next,
                  k < c.segments.size() ? fs::path(run.Segment(k + 1)).filename().string() : "");
        EXPECT_EQ(r.segment->runIndex, "cap.bin.json");
        EXPECT_EQ(r.bytesInFile, bytes.size());
        EXPECT_EQ(r.checksum, ChecksumOf(bytes));
        EXPECT_EQ(r.stopReason,
                  k < c.segments.size() ? StopReason::Split : StopReason::ClosedByUser);

        const SegmentEntry& entry = index.segments[k - 1];
        EXPECT_EQ(entry.state, SegmentEntry::State::Closed);
        EXPECT_EQ(entry.firstSample, firstSample);
        EXPECT_EQ(entry.samples, samples);
        EXPECT_EQ(entry.checksum, r.checksum);
        firstSample += samples;
    }
    // Laid end to end: the counter runs unbroken, every sample once, as an unsplit file has it.
    EXPECT_EQ(whole.size(), 2 * firstSample);
    std::vector<uint16_t> samples(whole.size() / 2);
    std::memcpy(samples.data(), whole.data(), whole.size());
    EXPECT_EQ(FirstCounterBreak(samples), samples.size());
    EXPECT_EQ(index.run.samplesInFile, firstSample);
    // The last one closed by the stop, which tells of it.
    EXPECT_EQ(run.Events(SegmentEvent::Closed).size(), c.segments.size());
    EXPECT_EQ(run.toldAtStop.front().index, c.segments.size());
}

const std::vector<uint32_t> kSevenFrames(7, kPoints);

INSTANTIATE_TEST_SUITE_P(
    Segments, SegmentSplit,
    ::testing::Combine(
        ::testing::Values(
            // Two frames fit exactly; the last segment holds what is left.
            SplitCase{"SizeOfTwoFrames", BySize(64), 0.0, kSevenFrames, {2, 2, 2, 1}},
            // Never over the size: the third frame would take it over 80 bytes.
            SplitCase{"SizeBetweenFrames", BySize(80), 0.0, kSevenFrames, {2, 2, 2, 1}},
            // Less than a frame: one frame each, none empty.
            SplitCase{"SizeUnderAFrame", BySize(10), 0.0, {16, 16, 16}, {1, 1, 1}},
            // A short frame fits where a whole one would not.
            SplitCase{"ShortFrame", BySize(80), 0.0, {16, 16, 8, 16, 16}, {3, 2}},
            // 25 ms at 1600 Hz: 40 samples a segment, counted from the run's start; each ends on
            // the first frame boundary at or past its time, so none drifts.
            SplitCase{"TimeAtTheBoardsClock", ByTime(25), 1600.0, kSevenFrames, {3, 2, 2}},
            // Nothing held back: a run that ends at a boundary opens no empty segment.
            SplitCase{"EndsOnABoundary", BySize(64), 0.0, {16, 16, 16, 16}, {2, 2}}),
        ::testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) ? "_OneByOne" : "_Batched");
    });

TEST(SegmentNotes, EachSegmentListsItsOwnGapsAtItsOwnSamples) {
    SegmentRun run(BySize(64));
    // Failed frames before the 2nd and 4th frames (the second falls on a boundary: the next
    // segment's, at its start), a short one as the 5th.
    run.feed.Failed({1, 5, 16, 0});
    run.feed.Failed({4, 5, 64, 0});
    run.feed.Short({6, 0, 64, 8});
    run.Keep({16, 16, 16, 16, 8}, true);
    run.Finish();

    const RunRecord first = Sidecar::Read(Sidecar::PathFor(run.Segment(1))).record;
    ASSERT_EQ(first.framesFailed, 1u);
    EXPECT_EQ(first.failedFrames.at(0).atSample, 16u);
    const RunRecord third = Sidecar::Read(Sidecar::PathFor(run.Segment(3))).record;
    ASSERT_EQ(third.framesFailed, 1u);
    EXPECT_EQ(third.failedFrames.at(0).atSample, 0u);
    EXPECT_EQ(third.framesShort, 1u);
    const RunIndex index = run.Index();
    EXPECT_EQ(index.segments.at(0).framesFailed, 1u);
    EXPECT_EQ(index.segments.at(1).framesFailed, 0u);
    EXPECT_EQ(index.segments.at(2).framesFailed, 1u);
}

TEST(SegmentRetention, KeepsTheNewestClosedSegmentsAndTheIndexListsThoseLetGo) {
    SplitOptions split = BySize(32);
    split.keep = 2;
    SegmentRun run(split);
    run.Keep(std::vector<uint32_t>(6, kPoints), true);
    run.Finish();

    const RunIndex index = run.Index();
    for (uint32_t k = 1; k <= 6; ++k) {
        SCOPED_TRACE("segment " + std::to_string(k));
        const bool kept = k >= 5;
        EXPECT_EQ(fs::exists(run.Segment(k)), kept);
        EXPECT_EQ(fs::exists(Sidecar::PathFor(run.Segment(k))), kept);
        const SegmentEntry& entry = index.segments.at(k - 1);
        EXPECT_EQ(entry.state, kept ? SegmentEntry::State::Closed : SegmentEntry::State::LetGo);
        EXPECT_EQ(entry.letGoUtc.empty(), kept);
        EXPECT_EQ(entry.samples, kPoints) << "a segment let go keeps its samples counted";
    }
    EXPECT_EQ(run.Events(SegmentEvent::LetGoToKeep), (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(run.Index().run.samplesInFile, 6 * kPoints);
}

TEST(SegmentRetention, TheOldestGoesBeforeTheNextSegmentsFirstWrite) {
    SplitOptions split = BySize(32);
    split.keep = 1;
    SegmentRun run(split);
    for (uint32_t k = 1; k <= 6; ++k) {
        run.Keep({kPoints}, true);
        // The one kept and the one being written, never a third, however slow the closer.
        uint32_t files = 0;
        for (uint32_t j = 1; j <= k; ++j) files += fs::exists(run.Segment(j)) ? 1 : 0;
        EXPECT_LE(files, 2u) << "after segment " << k << "'s first write";
    }
    run.Finish();
}

TEST(SegmentDiskWatch, WithKeepTheOldestGoUntilTheMarkIsMet) {
    SplitOptions split = BySize(64);
    split.keep = 100;
    split.keepFreeBytes = 1000;
    SegmentRun run(split);
    run.disk.capacity = 1200;  // the mark leaves room for three segments of 64 bytes
    run.Keep(std::vector<uint32_t>(12, kPoints), true);
    run.disk.AwaitLooks();

    EXPECT_EQ(run.Events(SegmentEvent::LetGoForSpace), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_TRUE(run.Events(SegmentEvent::LowDiskSpace).empty());
    for (uint32_t k = 4; k <= 6; ++k) EXPECT_TRUE(fs::exists(run.Segment(k))) << k;
    run.Finish();
}

TEST(SegmentDiskWatch, WithoutKeepTheRunIsToldToStopAndNothingGoes) {
    SplitOptions split = BySize(64);
    split.keepFreeBytes = 1000;
    SegmentRun run(split);
    run.disk.capacity = 1200;
    run.Keep(std::vector<uint32_t>(12, kPoints), true);
    ASSERT_TRUE(run.AwaitEvent(SegmentEvent::LowDiskSpace));

    EXPECT_EQ(run.Events(SegmentEvent::LowDiskSpace), (std::vector<uint32_t>{0}));
    EXPECT_TRUE(run.Events(SegmentEvent::LetGoForSpace).empty());
    run.Finish(StopReason::DiskSpace);
    const RunIndex index = run.Index();
    ASSERT_EQ(index.segments.size(), 6u);
    for (uint32_t k = 1; k <= 6; ++k) EXPECT_TRUE(fs::exists(run.Segment(k))) << k;
    EXPECT_EQ(index.run.stopReason, StopReason::DiskSpace);
    EXPECT_EQ(Sidecar::Read(Sidecar::PathFor(run.Segment(6))).record.stopReason,
              StopReason::DiskSpace);
}

TEST(SegmentDefaults, KeepFreeIsAGibibyteOrATwentiethOfASmallerDisk) {
    constexpr uint64_t kGiB = uint64_t{1} << 30;
    EXPECT_EQ(SplitOptions::DefaultKeepFree(0), kGiB);
    EXPECT_EQ(SplitOptions::DefaultKeepFree(1000 * kGiB), kGiB);
    EXPECT_EQ(SplitOptions::DefaultKeepFree(16'000'000'000), 800'000'000u);
}

}  // namespace
