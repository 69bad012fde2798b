// A run in segments on disk: the numbered names of its segments, its index written and read
// back, each way an index can be unusable said in words, and a segment's sidecar that knows its
// place in the run.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "description/RunIndexFile.h"
#include "description/Sidecar.h"
#include "support/Pipeline.h"

namespace {

struct SegmentPathCase {
    const char* capturePath;
    uint32_t index;
    const char* segmentPath;
};

class SegmentPathTest : public ::testing::TestWithParam<SegmentPathCase> {};

TEST_P(SegmentPathTest, PutsTheNumberBeforeTheFileNamesExtension) {
    const SegmentPathCase& c = GetParam();
    EXPECT_EQ(RunIndexFile::SegmentPath(c.capturePath, c.index), c.segmentPath);
}

// The number is padded with zeros to six digits, so 42 becomes 000042. The extension starts at the
// last dot of the file name, and both kinds of slash end a folder's name.
INSTANTIATE_TEST_SUITE_P(
    RunIndexFile, SegmentPathTest,
    ::testing::Values(SegmentPathCase{"cap.bin", 1, "cap.000001.bin"},
                      SegmentPathCase{"/data/run/cap.bin", 42, "/data/run/cap.000042.bin"},
                      SegmentPathCase{"cap", 3, "cap.000003"},
                      // A dot in a folder's name or at the name's start is no extension.
                      SegmentPathCase{"/data/run.d/cap", 1, "/data/run.d/cap.000001"},
                      SegmentPathCase{"C:\\run.d\\cap", 1, "C:\\run.d\\cap.000001"},
                      SegmentPathCase{"/data/.cap", 1, "/data/.cap.000001"},
                      SegmentPathCase{"a.b.bin", 1, "a.b.000001.bin"},
                      // Past six digits the number simply grows.
                      SegmentPathCase{"cap.bin", 1234567, "cap.1234567.bin"}));

// A run of 300 frames of 8,192 samples, two bytes a sample, in three segments of 100 frames. The
// figures must agree with one another, since the reader checks the segments' order, first samples
// and sizes. The unusable cases below search the JSON for these exact values, so a number changed
// here has to change there too.
RunIndex SampleIndex() {
    RunIndex index;
    RunRecord& r = index.run;
    r.digirecVersion = "1.2.3";
    r.captureFile = "cap.bin";
    r.sampleClockHz = 8e6;
    r.boardIndex = 0;
    r.boardName = "Board A";
    r.simulated = true;
    r.streamed = true;
    r.startedUtc = "2026-12-16T10:00:00.000Z";
    r.stoppedUtc = "2026-12-16T10:03:00.000Z";
    r.durationSeconds = 180;
    r.stopReason = StopReason::DiskSpace;
    r.framesRead = 300;
    r.framesWritten = 300;
    r.framesFailed = 1;
    // Frame 250 starts at sample 2,048,000, inside the third segment (samples 1,638,400 to
    // 2,457,599), which is why that entry counts one failed frame and the others none.
    r.failedFrames = {{250, 31, 250 * 8192, 0}};
    r.samplesInFile = 300 * 8192;
    r.bytesInFile = r.samplesInFile * 2;
    index.splitSeconds = 60;
    index.keep = 2;
    index.keepFreeBytes = 1 << 30;
    index.ended = true;
    const uint64_t per = 100 * 8192;
    // One segment in each state, oldest first. With keep at 2 the first has been let go, yet its
    // entry stays with its sample count and checksum, so the chain of first samples still begins
    // at 0. The last is open and has neither a closing time nor a checksum.
    index.segments = {
        {1, "cap.000001.bin", SegmentEntry::State::LetGo, 0, per, per * 2, 0,
         "2026-12-16T10:00:00.000Z", "2026-12-16T10:01:00.000Z", "2026-12-16T10:03:00.000Z",
         "00000000000000a1", std::nullopt},
        {2, "cap.000002.bin", SegmentEntry::State::Closed, per, per, per * 2, 0,
         "2026-12-16T10:01:00.000Z", "2026-12-16T10:02:00.000Z", "", "00000000000000a2",
         std::nullopt},
        {3, "cap.000003.bin", SegmentEntry::State::Open, per * 2, per, per * 2, 1,
         "2026-12-16T10:02:00.000Z", "", "", "", std::nullopt},
    };
    return index;
}

TEST(RunIndexFile, ReadsBackEverythingItWrote) {
    const std::string path = TempPath("cap.bin.json");
    const RunIndex written = SampleIndex();
    ASSERT_EQ(RunIndexFile::Write(path, written, true), "");
    const RunIndexFile::ReadResult read = RunIndexFile::Read(path);
    ASSERT_EQ(read.status, RunIndexFile::ReadResult::Status::Read) << read.problem;
    const RunIndex& index = read.index;
    EXPECT_EQ(index.run.stopReason, StopReason::DiskSpace);
    EXPECT_EQ(index.run.failedFrames.at(0).atSample, 250u * 8192);
    EXPECT_EQ(index.run.samplesInFile, written.run.samplesInFile);
    EXPECT_TRUE(index.run.checksum.empty());
    EXPECT_TRUE(index.run.streamed);
    // SampleIndex sets no split by size, and the absent value must come back absent, not as 0.
    EXPECT_FALSE(index.splitBytes);
    EXPECT_EQ(index.splitSeconds, 60.0);
    EXPECT_EQ(index.keep, 2u);
    EXPECT_EQ(index.keepFreeBytes, uint64_t{1} << 30);
    EXPECT_TRUE(index.ended);
    EXPECT_TRUE(index.repairedUtc.empty());
    // Stops the test if the count differs, as the loop below indexes the list that was read.
    ASSERT_EQ(index.segments.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        const SegmentEntry& got = index.segments[k];
        const SegmentEntry& want = written.segments[k];
        EXPECT_EQ(got.file, want.file);
        EXPECT_EQ(got.state, want.state);
        EXPECT_EQ(got.firstSample, want.firstSample);
        EXPECT_EQ(got.samples, want.samples);
        EXPECT_EQ(got.framesFailed, want.framesFailed);
        EXPECT_EQ(got.startedUtc, want.startedUtc);
        EXPECT_EQ(got.closedUtc, want.closedUtc);
        EXPECT_EQ(got.letGoUtc, want.letGoUtc);
        EXPECT_EQ(got.checksum, want.checksum);
    }
}

// A run of events (--rearm) says which segment holds which event, in a version a reader of
// version 1 refuses rather than lay the events end to end as one capture; a run split by size
// or time is still written as version 1, which describes it whole.
TEST(RunIndexFile, EventsAreAVersionOfTheirOwn) {
    const std::string path = TempPath("cap.bin.json");
    RunIndex written = SampleIndex();
    ASSERT_EQ(RunIndexFile::Write(path, written, false), "");
    EXPECT_EQ(RunIndexFile::Read(path).index.run.formatVersion, 1);
    // The second write replaces the first at the same path. Only the marks of a run of events and
    // the time split differ now, and the version goes from 1 to 2.
    written.perEvent = true;
    written.splitSeconds.reset();
    written.segments[1].event = TriggeredEvent{8000, 5'000'000, 4'000'000};
    ASSERT_EQ(RunIndexFile::Write(path, written, false), "");
    const RunIndexFile::ReadResult read = RunIndexFile::Read(path);
    ASSERT_EQ(read.status, RunIndexFile::ReadResult::Status::Read) << read.problem;
    EXPECT_EQ(read.index.run.formatVersion, 2);
    EXPECT_TRUE(read.index.perEvent);
    // An event belongs to its own segment: the one set on the second entry must not show up on the
    // first.
    EXPECT_FALSE(read.index.segments[0].event);
    ASSERT_TRUE(read.index.segments[1].event);
    EXPECT_EQ(read.index.segments[1].event->triggerSample, 8000u);
    EXPECT_EQ(read.index.segments[1].event->streamFirstSample, 5'000'000u);
    EXPECT_EQ(read.index.segments[1].event->samplesNotKeptBefore, 4'000'000u);
}

//! The index SampleIndex gives, with its text from replaced by to: one value made wrong.
std::string WrittenWith(const std::string& from, const std::string& to) {
    std::string text = RunIndexFile::ToJson(SampleIndex());
    // Only the first match is replaced, which decides the segment that is spoilt: all three hold
    // 1,638,400 bytes, and the error is expected at segments[0].
    const size_t at = text.find(from);
    // Names the text that was not found, where replace would only throw a bare std::out_of_range.
    // The cases are built when gtest registers its tests, so this throw comes before any test
    // runs.
    if (at == std::string::npos) throw std::invalid_argument("the index has no " + from);
    return text.replace(at, from.size(), to);
}

// The status and the words are both checked, because several faults share the status Unreadable
// and only the words tell them apart.
struct UnusableCase {
    const char* name;
    std::optional<std::string> text;  //!< std::nullopt: no file at all
    RunIndexFile::ReadResult::Status status;
    const char* said;  //!< a part of the problem's words
};

// gtest prints a parameter through this overload. The suite below gives no name generator, so its
// tests carry numbers and this is where a failure shows the case's name.
void PrintTo(const UnusableCase& c, std::ostream* out) {
    *out << c.name;
}

class UnusableIndexTest : public ::testing::TestWithParam<UnusableCase> {};

TEST_P(UnusableIndexTest, IsToldApartAndSaidInWords) {
    const UnusableCase& c = GetParam();
    const std::string path = TempPath("cap.bin.json");
    // Without a text nothing is written, so the Missing case needs the path to be free beforehand.
    if (c.text) std::ofstream(path, std::ios::binary) << *c.text;
    const RunIndexFile::ReadResult read = RunIndexFile::Read(path);
    EXPECT_EQ(read.status, c.status);
    EXPECT_NE(read.problem.find(c.said), std::string::npos) << read.problem;
}

using Status = RunIndexFile::ReadResult::Status;

// Each altered index breaks one rule of the reader. Version 3 is the first beyond the 2 that runs
// of events use. The second segment must start at 0 + 819,200, so 819,201 breaks the chain, and
// 1,638,401 bytes are not twice 819,200 samples. The word "closed" first stands in the second
// entry, so replacing it leaves an open segment with another after it.
INSTANTIATE_TEST_SUITE_P(
    RunIndexFile, UnusableIndexTest,
    ::testing::Values(
        UnusableCase{"Missing", std::nullopt, Status::Missing, "there is no run index"},
        UnusableCase{"NotJson", "{", Status::Unreadable, "cannot be read"},
        // A capture's sidecar is no index: the reader takes the path as one capture then.
        UnusableCase{"ASidecar", Sidecar::ToJson(SampleIndex().run), Status::NotAnIndex,
                     "a capture's sidecar, not a run's index"},
        UnusableCase{"SomeOtherJson", R"({"format": {"name": "x", "version": 1}})",
                     Status::Unreadable, "not a digirec run index"},
        UnusableCase{"LaterVersion", WrittenWith("\"version\": 1", "\"version\": 3"),
                     Status::LaterVersion, "format version 3, newer than this digirec reads"},
        UnusableCase{"UnknownState", WrittenWith("\"let-go\"", "\"gone\""), Status::Unreadable,
                     "\"segments[0].state\" is \"gone\""},
        // Segments laid end to end by figures out of step would put samples at wrong places.
        UnusableCase{"ChainBroken",
                     WrittenWith("\"first_sample\": 819200", "\"first_sample\": 819201"),
                     Status::Unreadable,
                     "\"segments[1].first_sample\" is 819,201 where the segments before it "
                     "hold 819,200"},
        UnusableCase{"IndexOutOfOrder", WrittenWith("\"index\": 2", "\"index\": 5"),
                     Status::Unreadable, "\"segments[1].index\" is 5 where the list's order"},
        UnusableCase{"HalfASample", WrittenWith("\"bytes\": 1638400", "\"bytes\": 1638401"),
                     Status::Unreadable, "\"segments[0].samples\" is 819,200 where"},
        UnusableCase{"OpenInTheMiddle", WrittenWith("\"closed\"", "\"open\""), Status::Unreadable,
                     "\"segments[1].state\" is \"open\": only the last segment can be"}));

TEST(Sidecar, ASegmentsSidecarReadsBackItsPlaceInTheRun) {
    RunRecord written = SampleIndex().run;
    written.checksumAlgorithm = "XXH3-64";
    written.checksum = "00000000000000a2";
    // The second segment starts at sample 819,200, right after the 100 frames of 8,192 in the
    // first. It is open and its next is empty, as for the newest segment of a run.
    written.segment = SegmentPlace{
        2, "cap.bin.json", 819200, "2026-12-16T10:01:00.000Z", "cap.000001.bin", "", true};
    const std::string path = TempPath("cap.000002.bin.json");
    ASSERT_EQ(Sidecar::Write(path, written), "");
    const Sidecar::ReadResult read = Sidecar::Read(path);
    ASSERT_EQ(read.status, Sidecar::ReadResult::Status::Read) << read.problem;
    ASSERT_TRUE(read.record.segment);
    const SegmentPlace& place = *read.record.segment;
    EXPECT_EQ(place.index, 2u);
    EXPECT_EQ(place.runIndex, "cap.bin.json");
    EXPECT_EQ(place.firstSample, 819200u);
    EXPECT_EQ(place.firstSampleUtc, "2026-12-16T10:01:00.000Z");
    EXPECT_EQ(place.previous, "cap.000001.bin");
    EXPECT_EQ(place.next, "");
    EXPECT_TRUE(place.open);
    // A capture of one file has none.
    written.segment.reset();
    // Written over the same path, so the read also shows that nothing of the earlier place is
    // left.
    ASSERT_EQ(Sidecar::Write(path, written), "");
    EXPECT_FALSE(Sidecar::Read(path).record.segment);
}

}  // namespace
