// The closing lines of a run without a window: what they say was lost must agree with the exit
// status (3 for losses), or a script's caller reads two different stories.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "form/RunSummary.h"

namespace {

// Each row changes a record that the test has already set to a completion-bit stop, so a row that
// leaves stopReason alone expects the "input bit 0" wording. The text in lossLine is compared
// whole, not as a prefix. The name becomes part of the test's name, so it must be unique and made
// of letters, digits or underscores.
struct SummaryCase {
    const char* name;
    std::function<void(RunRecord&)> run;
    const char* lossLine;
};

// Found by googletest through argument-dependent lookup; without it a failing row would be printed
// as the raw bytes of the struct.
void PrintTo(const SummaryCase& c, std::ostream* out) {
    *out << c.name;
}

const SummaryCase kSummaries[] = {
    {"Clean", [](RunRecord&) {},
     "digirec: no frame lost; stopped: the board signalled the end of the transmission (input "
     "bit 0); sidecar c.bin.json"},
    {"FailedReadsWithOverruns",
     [](RunRecord& r) {
         r.framesFailed = 3;
         // Overruns are a share of the failed reads, not an addition: 3 and 2 give "3 failed reads
         // (2 overruns)", not 5 losses. The first entry of failedFrames supplies "#7" and 1117,
         // while its third value does not appear in the line.
         r.overruns = 2;
         r.failedFrames = {{7, 1117, 57344}};
     },
     "digirec: frames lost: 3 failed reads (2 overruns), the first frame #7 with error 1117; "
     "stopped: the board signalled the end of the transmission (input bit 0); sidecar "
     "c.bin.json"},
    {"ShortFramesAreNoLoss", [](RunRecord& r) { r.framesShort = 19; },
     "digirec: no frame lost; 19 short frames kept as delivered; stopped: the board signalled "
     "the end of the transmission (input bit 0); sidecar c.bin.json"},
    {"StreamedFileThatFilledUp",
     [](RunRecord& r) {
         r.stopReason = StopReason::WriteFailed;
         // Frames not kept count as lost here because the stop is a failed write. The next row
         // sets the same counter with an ordinary stop and expects no loss, so the counter alone
         // cannot decide.
         r.framesNotKept = 12;
     },
     "digirec: frames lost: 12 read but not written; stopped: writing the capture file failed; "
     "sidecar c.bin.json"},
    {"FramesReadAfterAnOrdinaryStop",
     [](RunRecord& r) {
         r.stopReason = StopReason::Signal;
         r.framesNotKept = 2;
     },
     "digirec: no frame lost; stopped: a termination request (signal, Ctrl+C or a closed "
     "console); sidecar c.bin.json"},
    // The board's stream closing under the read in progress: nothing kept came after it.
    {"AReadFailedAfterTheStop", [](RunRecord& r) { r.framesFailedAfterStop = 1; },
     "digirec: no frame lost; 1 failed read after the stop, no loss; stopped: the board "
     "signalled the end of the transmission (input bit 0); sidecar c.bin.json"},
    {"AReadThatNeverReturned",
     [](RunRecord& r) {
         r.stopReason = StopReason::Signal;
         r.framesRead = 1234;
         // A stall time is enough to make the run a loss, even with no failed frame counted. The
         // line then quotes framesRead with its thousands separated.
         r.stalledSinceUtc = "2026-12-16T10:00:01.250Z";
     },
     "digirec: frames lost: the board stopped delivering at 2026-12-16T10:00:01.250Z (a frame "
     "read never returned) after 1,234 frames read; stopped: a termination request (signal, "
     "Ctrl+C or a closed console); sidecar c.bin.json"},
};

class RunSummaryTest : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(RunSummaryTest, CountsAsLostOnlyWhatTheExitStatusCountsAsLost) {
    RunRecord record;
    record.stopReason = StopReason::CompletionBit;
    GetParam().run(record);
    const auto lines = RunSummaryLines(record, "c.bin", "c.bin.json");
    // Fatal on purpose, since the lines are indexed right after it.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], GetParam().lossLine);
    // The exit status follows RunLostFrames: the two must tell one story.
    EXPECT_EQ(RunLostFrames(record), lines[1].starts_with("digirec: frames lost: "));
}

TEST(RunSummary, SaysOneFrameAsOne) {
    RunRecord record;
    record.stopReason = StopReason::Signal;
    // The stall wording takes its count from framesRead, so both counters are set to 1 to test the
    // singular in each of the two lines.
    record.framesRead = record.framesWritten = 1;
    record.samplesInFile = 8192;
    record.stalledSinceUtc = "2026-12-16T10:00:01.250Z";
    const auto lines = RunSummaryLines(record, "c.bin", "");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].starts_with("digirec: 1 frame, 8,192 samples in c.bin, ")) << lines[0];
    EXPECT_TRUE(lines[1].find("after 1 frame read;") != std::string::npos) << lines[1];
}

INSTANTIATE_TEST_SUITE_P(RunSummary, RunSummaryTest, ::testing::ValuesIn(kSummaries),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
