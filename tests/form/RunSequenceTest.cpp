// Whole capture runs driven through the form: the start and stop sequences, their log, the
// control states, the file they leave, and the ways a run ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "FormHarness.h"
#include "capture/CaptureFile.h"
#include "capture/CaptureRun.h"
#include "capture/FrameBuffer.h"
#include "capture/Messages.h"
#include "support/Pipeline.h"
#include "support/RunLog.h"

namespace {

using Lines = std::vector<std::string>;

//! The stop lines with extra inserted before the line before.
Lines StopLinesWith(const std::string& extra, const std::string& before) {
    Lines lines = kStopLines;
    lines.insert(std::find(lines.begin(), lines.end(), before), extra);
    return lines;
}

//! first followed by then.
Lines Joined(Lines first, const Lines& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

//! The log from the first line that reads first; the whole log when none does, so that a
//! failed comparison shows it.
Lines LinesFrom(const FakeListBox& log, const std::string& first) {
    const Lines& all = log.Lines();
    const auto at = std::find(all.begin(), all.end(), first);
    return at == all.end() ? all : Lines(at, all.end());
}

std::string UpperHex(size_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%zX", value);
    return text;
}

//! Frames that each take about a millisecond, as a slow board's would, so that a run lasts
//! until it is stopped rather than reaching its frame limit at once.
void MakeFramesSlow(ScriptedDevice& device) {
    auto fast = device.frame;
    device.frame = [fast](uint32_t read, uint32_t points, uint16_t* buffer, uint32_t* bytes) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return fast(read, points, buffer, bytes);
    };
}

struct RunSequence : FormHarness, ::testing::Test {
    Lines LinesFrom(const std::string& first) const { return ::LinesFrom(StatusList, first); }
    //! The capture file's frames, after checking that it holds the counter without a gap.
    size_t FramesInFile() {
        const std::vector<uint16_t> samples = ReadSamples(captureFile);
        EXPECT_EQ(FirstCounterBreak(samples), samples.size()) << "the counter breaks";
        EXPECT_EQ(samples.size() % FramePoints, 0u);
        return samples.size() / FramePoints;
    }
    void ExpectIdle() {
        EXPECT_TRUE(DetectButton.Enabled());
        EXPECT_TRUE(DeviceList.Enabled());
        EXPECT_TRUE(StartInButton.Enabled());
        EXPECT_TRUE(StartInButton.Visible());
        EXPECT_FALSE(StopButton.Enabled());
        EXPECT_FALSE(StopButton.Visible());
        EXPECT_FALSE(DTCTime.Active());
    }
};

struct ClockCase {
    const char* name;
    double readHz;
    const char* line;
};

void PrintTo(const ClockCase& c, std::ostream* out) {
    *out << c.name;
}

class StartSequenceTest : public RunSequence, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(StartSequenceTest, LogsEveryStepAndLeavesTheWindowRunning) {
    device.readHz = GetParam().readHz;
    MakeFramesSlow(device);
    form.Limits.frameLimit = 100'000;
    for (FakeLabel& label : RepLabel) label.SetText("old");
    form.DetectButtonClick();
    form.StartButtonClick();

    EXPECT_EQ(StatusList.Lines(), StartLines(GetParam().line));
    EXPECT_EQ(StatusList.Selected(), StatusList.Count() - 1);
    for (int n = 0; n <= 4; ++n) EXPECT_EQ(RepLabel[n].Text(), "") << "RepLabel" << n;
    EXPECT_EQ(RepLabel[5].Text(), "old");
    EXPECT_FALSE(DetectButton.Enabled());
    EXPECT_FALSE(DeviceList.Enabled());
    EXPECT_FALSE(StartInButton.Enabled());
    EXPECT_TRUE(StopButton.Enabled());
    EXPECT_FALSE(StopButton.Visible());
    EXPECT_TRUE(DTCTime.Active());
    EXPECT_TRUE(form.RunInProgress());
    EXPECT_TRUE(form.FirstRateSample);
    const std::vector<std::string> calls = device.Calls();
    const auto at = [&](const char* name) {
        return std::find(calls.begin(), calls.end(), name) - calls.begin();
    };
    EXPECT_LT(at("DIO_StreamSetClocks"), at("DIO_StreamOpen"));
    EXPECT_LT(at("DIO_StreamOpen"), at("DIO_ConfigureEx"));
    EXPECT_LT(at("DIO_ConfigureEx"), at("VELMOR_ClearFIFO"));
}

INSTANTIATE_TEST_SUITE_P(RunSequence, StartSequenceTest,
                         ::testing::Values(ClockCase{"External", 0.0, "Input Clock: External"},
                                           ClockCase{"HalfDown", 2.5, "Clocks = 2 Hz"},
                                           ClockCase{"HalfUp", 3.5, "Clocks = 4 Hz"},
                                           ClockCase{"EightMegahertz", 8'000'000.0,
                                                     "Clocks = 8000000 Hz"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunSequence, StopLogsSixteenLinesWritesTheFileAndRaisesBit8) {
    MakeFramesSlow(device);
    form.Limits.frameLimit = 100'000;
    form.FormCreate();
    ASSERT_TRUE(DispatchUntil([&] { return device.Reads() >= 10; }));
    form.StopButtonClick();

    EXPECT_EQ(LinesFrom("Stopping..."), kStopLines);
    EXPECT_EQ(StatusList.Selected(), StatusList.Count() - 1);
    ExpectIdle();
    const size_t frames = FramesInFile();
    EXPECT_GT(frames, 0u);
    const std::string all = UpperHex(frames);
    EXPECT_EQ(RepLabel[4].Text(), all + "/" + all);
    EXPECT_TRUE(device.outputBit8.load());
    EXPECT_EQ(form.LastRunOutcome(), TMainForm::RunOutcome::Saved);
    // The stream is closed only once no frame read can still be in progress.
    const std::vector<std::string> calls = device.Calls();
    const auto lastRead = std::find(calls.rbegin(), calls.rend(), "DIO_StreamFrame");
    EXPECT_EQ(std::find(calls.rbegin(), lastRead, "DIO_StreamClose") - calls.rbegin(),
              std::find(calls.rbegin(), calls.rend(), "DIO_StreamClose") - calls.rbegin());

    const int lines = StatusList.Count();
    form.StopButtonClick();
    EXPECT_EQ(StatusList.Count(), lines);
}

TEST_F(RunSequence, FrameLimitDuringTheFlushAddsOnlyItsLine) {
    MakeFramesSlow(device);
    form.Limits.frameLimit = 100'000;
    form.FormCreate();
    ASSERT_TRUE(form.Port()->Post(UM_FRAMELIMIT, 0, 0));  // handled while the collector writes
    form.StopButtonClick();
    EXPECT_EQ(LinesFrom("Stopping..."),
              StopLinesWith("Risk of overflow; stopping...", "Preflushed read thread."));
    EXPECT_EQ(form.LastRunOutcome(), TMainForm::RunOutcome::Saved);
}

TEST_F(RunSequence, TheFrameLimitEndsTheRunByItself) {
    form.FormCreate();
    ASSERT_TRUE(DispatchUntil([&] { return !form.RunInProgress(); }));
    EXPECT_EQ(LinesFrom("Risk of overflow; stopping..."),
              Joined({"Risk of overflow; stopping..."}, kStopLines));
    // Frames still queued for the collector when it is told to stop are not written, so the
    // file may hold fewer than were read; the reads themselves stop exactly at the limit.
    EXPECT_LE(FramesInFile(), kFrameLimit);
    EXPECT_EQ(device.Reads(), kFrameLimit);
}

TEST_F(RunSequence, TheSampleLimitEndsTheRunWithExactlyItsSamples) {
    form.Limits.frameLimit = 100'000;
    form.Options.sampleLimit = 3 * FramePoints + 100;
    form.FormCreate();
    ASSERT_TRUE(DispatchUntil([&] { return !form.RunInProgress(); }));
    EXPECT_EQ(LinesFrom("Sample limit of 24,676 reached; stopping..."),
              Joined({"Sample limit of 24,676 reached; stopping..."}, kStopLines));
    const std::vector<uint16_t> samples = ReadSamples(captureFile);
    EXPECT_EQ(samples.size(), 3u * FramePoints + 100);
    EXPECT_EQ(FirstCounterBreak(samples), samples.size());
    ASSERT_TRUE(form.LastRunRecord());
    EXPECT_EQ(form.LastRunRecord()->stopReason, StopReason::SampleLimit);
    EXPECT_EQ(form.LastRunRecord()->lastFrameCutTo, 100u);
    EXPECT_EQ(form.LastRunRecord()->sampleLimit, 3u * FramePoints + 100);
    EXPECT_EQ(form.LastRunOutcome(), TMainForm::RunOutcome::Saved);
}

TEST_F(RunSequence, InputBit0AlreadyHighEndsTheRunAtTheFirstTick) {
    MakeFramesSlow(device);
    form.Limits.frameLimit = 100'000;
    device.inputBit0 = 1;
    form.FormCreate();
    ASSERT_TRUE(DispatchUntil([&] { return !form.RunInProgress(); }));
    EXPECT_EQ(LinesFrom("Started."),
              Joined({"Started.", "Data transmission complete, stopping..."}, kStopLines));
    EXPECT_EQ(form.LastRunOutcome(), TMainForm::RunOutcome::Saved);
    ASSERT_TRUE(form.LastRunRecord());
    EXPECT_EQ(form.LastRunRecord()->stopReason, StopReason::CompletionBit);
    EXPECT_GT(FramesInFile(), 0u);
}

TEST_F(RunSequence, ClosingDuringTheStopAsksNothingAndTheStopRunsToItsEnd) {
    MakeFramesSlow(device);
    form.Limits.frameLimit = 100'000;
    form.FormCreate();
    ASSERT_TRUE(DispatchUntil([&] { return device.Reads() >= 5; }));
    // The user's close request, arriving while the collector writes the file.
    bool closes = false;
    events.Later([&] { closes = form.FormCloseQuery(); });
    form.StopButtonClick();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(closes);
    EXPECT_EQ(LinesFrom("Stopping..."), kStopLines);
    EXPECT_GT(FramesInFile(), 0u);
}

TEST_F(RunSequence, TwoRunsInARowTheSecondFileReplacesTheFirst) {
    MakeFramesSlow(device);
    form.FormCreate();
    ASSERT_TRUE(DispatchUntil([&] { return !form.RunInProgress(); }));
    EXPECT_GT(FramesInFile(), 3u);

    form.Limits.frameLimit = 3;
    form.StartButtonClick();
    ASSERT_GT(StatusList.Count(), 0);
    EXPECT_EQ(StatusList.Lines().front(), "Starting...");
    ASSERT_TRUE(DispatchUntil([&] { return !form.RunInProgress(); }));
    // The board's counter runs on from the first run; what matters is the length.
    EXPECT_LE(std::filesystem::file_size(captureFile), 3u * FramePoints * 2);
    ExpectIdle();
}

TEST_F(RunSequence, OutOfMemoryEndsTheRunWithItsReason) {
    MakeFramesSlow(device);
    form.Limits.frameLimit = 100'000;
    form.FormCreate();
    ASSERT_TRUE(form.Port()->Post(UM_ALLOCFAILED, 7, 0));
    ASSERT_TRUE(DispatchUntil([&] { return !form.RunInProgress(); }));
    EXPECT_EQ(LinesFrom("Started."),
              Joined({"Started.", "Out of memory for frame buffers after 7 buffers; stopping..."},
                     kStopLines));
}

struct SaveFailureCase {
    const char* name;
    const char* path;    //!< Relative to the test's folder; empty: none given
    const char* reason;  //!< Why the file cannot be opened; unused without a path
};

void PrintTo(const SaveFailureCase& c, std::ostream* out) {
    *out << c.name;
}

class SaveFailureTest : public ::testing::TestWithParam<SaveFailureCase> {};

TEST_P(SaveFailureTest, IsLoggedAtTheStartAndTheStopAndBit8StaysLow) {
    FormHarness h(GetParam().path);
    const std::string& path = h.captureFile;
    h.form.FormCreate();
    ASSERT_TRUE(h.DispatchUntil([&] { return !h.form.RunInProgress(); }));

    const Lines& lines = h.StatusList.Lines();
    std::string stopLine =
        "No capture file was given on the command line; the capture was not saved.";
    if (!path.empty()) {
        // Found out before anything is captured; the run goes on, as without a path.
#ifdef _WIN32
        // Windows words its reasons its own way: the one it gives for this path.
        CaptureFile probe;
        const std::string reason = CaptureFile::ErrorText(probe.Open(path));
#else
        const std::string reason = GetParam().reason;
#endif
        const std::string cannot = "Cannot open the capture file \"" + path + "\": " + reason + ".";
        EXPECT_EQ(Lines(lines.begin(), lines.begin() + std::min<size_t>(3, lines.size())),
                  (Lines{"Starting...", cannot + " This run's capture will not be saved.",
                         "Setting Clocks"}));
        stopLine = cannot + " The capture was not saved.";
    }
    EXPECT_EQ(LinesFrom(h.StatusList, "Stopping..."),
              StopLinesWith(stopLine, "Preflushed read thread."));
    EXPECT_EQ(h.form.LastRunOutcome(), TMainForm::RunOutcome::NotSaved);
    EXPECT_FALSE(h.device.outputBit8.load());
}

INSTANTIATE_TEST_SUITE_P(RunSequence, SaveFailureTest,
                         ::testing::Values(SaveFailureCase{"NoPathGiven", "", ""},
                                           SaveFailureCase{"FolderMissing", "missing/capture.bin",
                                                           "No such file or directory"},
                                           SaveFailureCase{"PathIsAFolder", ".", "Is a directory"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Where the log is not seen (a console kept quiet), its errors are all a caller has: each
// reaches the error output then; elsewhere only what must be heard beside the log does.
TEST(RunErrorOutput, TakesEveryErrorOfTheLogOrOnlyThoseThatMustBeHeardBesideIt) {
    for (const bool everyError : {true, false}) {
        FormHarness h("missing/capture.bin");
        Lines said;
        h.form.SetErrorOutput([&](const std::string& text) { said.push_back(text); }, everyError);
        h.device.failWith["DIO_Write1"] = 5;
        h.form.FormCreate();
        ASSERT_TRUE(h.DispatchUntil([&] { return !h.form.RunInProgress(); }));

        // Each system words its reason its own way.
        CaptureFile probe;
        const std::string cannot = "Cannot open the capture file \"" + h.captureFile +
                                   "\": " + CaptureFile::ErrorText(probe.Open(h.captureFile)) + ".";
        Lines expected;
        if (everyError) {
            expected = {cannot + " This run's capture will not be saved.",
                        cannot + " The capture was not saved."};
        }
        EXPECT_EQ(said, expected) << "every error: " << everyError;
    }
}

TEST_F(RunSequence, AFailedOutputBitIsSaidBesideTheLogAndTheCaptureStaysSaved) {
    Lines said;
    form.SetErrorOutput([&](const std::string& text) { said.push_back(text); }, false);
    device.failWith["DIO_Write1"] = 5;
    form.FormCreate();
    ASSERT_TRUE(DispatchUntil([&] { return !form.RunInProgress(); }));

    EXPECT_EQ(said, (Lines{"DIO_Write1 failed with error #5. Output bit 8 was not raised: the "
                           "board was not told that the capture is saved."}));
    const Lines& log = StatusList.Lines();
    EXPECT_NE(std::find(log.begin(), log.end(), "DIO_Write1 failed with error #5."), log.end());
    EXPECT_EQ(form.LastRunOutcome(), TMainForm::RunOutcome::Saved);
}

TEST_F(RunSequence, TheTimeLimitEndsARunWhoseFrameReadNeverReturns) {
    // The acquisition thread checks its time limit between reads; this read does not end,
    // so the computer's clock must end the run, through the stop that waits only so long.
    std::atomic<bool> release{false};
    auto fast = device.frame;
    device.frame = [&, fast](uint32_t read, uint32_t points, uint16_t* buffer, uint32_t* bytes) {
        if (read == 3) {
            while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return fast(read, points, buffer, bytes);
    };
    form.Limits.threadEndMs = 50;
    form.Limits.frameLimit = UINT32_MAX;
    form.Options.timeLimitMs = 200;
    form.FormCreate();
    ASSERT_TRUE(DispatchUntil([&] { return !form.RunInProgress(); }));

    ASSERT_TRUE(form.LastRunRecord());
    const RunRecord& record = *form.LastRunRecord();
    EXPECT_EQ(record.stopReason, StopReason::TimeLimit);
    EXPECT_FALSE(record.stalledSinceUtc.empty());
    EXPECT_EQ(record.framesRead, 3u);
    const Lines& log = StatusList.Lines();
    EXPECT_NE(std::find(log.begin(), log.end(), "Time limit of 200ms reached; stopping..."),
              log.end());
    EXPECT_EQ(form.LastRunOutcome(), TMainForm::RunOutcome::SavedWithLosses);
    release = true;
    ASSERT_TRUE(DispatchUntil([] { return !CaptureRun::EarlierThreadsRunning(); }));
}

TEST_F(RunSequence, WithACaptureFolderTheLogNamesTheRunsOwnFileAtTheStart) {
    // A run started from a shortcut or a double-click has no path of its own: the log says
    // where its capture goes.
    form.Options.captureFolder = folder.File("runs");
    form.FormCreate();
    ASSERT_TRUE(DispatchUntil([&] { return !form.RunInProgress(); }));

    const Lines& log = StatusList.Lines();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "Starting...");
    EXPECT_EQ(log[1], "Capture file \"" + form.CaptureFileName + "\"");
    EXPECT_EQ(std::filesystem::path(form.CaptureFileName).parent_path(), folder.File("runs"));
    EXPECT_GT(std::filesystem::file_size(form.CaptureFileName), 0u);
}

TEST_F(RunSequence, TheStartTakesTheBoardFromItsDetectionWithoutAskingTheLibraryAgain) {
    device.mask = 0b101;
    device.boards[2] = {0x4711, "Board at index 2"};
    form.Options.board = 2;
    form.FormCreate();
    ASSERT_TRUE(DispatchUntil([&] { return !form.RunInProgress(); }));

    EXPECT_EQ(device.CountOf("QueryDeviceInfo"), 2u) << "once for each board listed";
    ASSERT_TRUE(form.LastRunRecord());
    EXPECT_EQ(form.LastRunRecord()->boardName, "Board at index 2");
    EXPECT_EQ(form.LastRunRecord()->productId, 0x4711u);
}

TEST_F(RunSequence, ARunThatCannotStartWritesNothingAndWaitsForNoThread) {
    // Fewer buffers than the allocator makes before the first frame: memory is out at once.
    form.Limits.maxBuffers = 5;
    const auto began = std::chrono::steady_clock::now();
    form.FormCreate();
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5))
        << "no wait for a time-out";
    DispatchUntil([] { return false; }, 100);  // the allocator's own report comes late

    Lines expected = StartLines("Clocks = 8000000 Hz");
    expected.resize(8);
    expected.push_back("Out of memory for frame buffers after 5 buffers. The run is not started.");
    EXPECT_EQ(StatusList.Lines(), expected);
    EXPECT_FALSE(std::filesystem::exists(captureFile)) << "the file this run made is gone";
    EXPECT_FALSE(device.outputBit8.load());
    EXPECT_EQ(device.CountOf("DIO_StreamFrame"), 0u);
    EXPECT_EQ(device.CountOf("DIO_StreamClose"), 1u);
    EXPECT_EQ(form.LastRunOutcome(), TMainForm::RunOutcome::NotSaved);
    ExpectIdle();
}

TEST_F(RunSequence, ACollectorGivenUpOnMayStillWriteAndNoRunStartsBeforeItEnds) {
    // Output bit 8 is raised once the file is written; here that call hangs, so the collector
    // shows no progress and the stop goes on without it.
    std::atomic<bool> release{false};
    device.onWrite1 = [&] {
        while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    MakeFramesSlow(device);
    form.Limits.frameLimit = 100'000;
    form.Limits.saveStallMs = 100;
    form.Limits.threadEndMs = 50;
    form.FormCreate();
    ASSERT_TRUE(DispatchUntil([&] { return device.Reads() >= 4; }));
    form.StopButtonClick();

    const Lines lines = LinesFrom("Stopping...");
    const auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(
        has("Read thread made no progress for 100 ms; going on without it. "
            "The capture file may be incomplete."));
    EXPECT_TRUE(has("The read thread is still running and may still write the capture file \"" +
                    captureFile + "\"; it may be incomplete."));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("was not saved") != std::string::npos;
                            }),
              0)
        << ::testing::PrintToString(lines);
    EXPECT_TRUE(form.ThreadsLeftRunning());

    form.StartButtonClick();
    EXPECT_EQ(StatusList.Lines().back(),
              "A thread of an earlier run is still running; no new run can start until it has "
              "ended.");
    EXPECT_FALSE(form.RunInProgress());

    release = true;
    ASSERT_TRUE(DispatchUntil([] { return !CaptureRun::EarlierThreadsRunning(); }));
    form.StartButtonClick();
    EXPECT_TRUE(form.RunInProgress()) << "once it has ended, a run starts again";
    form.StopButtonClick();
}

TEST_F(RunSequence, AReadThatNeverReturnsIsABoardThatStoppedDeliveringAndTheStopGoesOn) {
    // A frame read that hangs far longer than the stop waits for it: the board stopped
    // delivering when it began, and the capture misses whatever came after.
    std::atomic<bool> release{false};
    std::atomic<bool> returned{false};
    auto fast = device.frame;
    device.frame = [&, fast](uint32_t read, uint32_t points, uint16_t* buffer, uint32_t* bytes) {
        if (read == 3) {
            while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const uint32_t result = fast(read, points, buffer, bytes);
        if (read == 3) returned = true;
        return result;
    };
    form.Limits.threadEndMs = 50;
    form.FormCreate();
    ASSERT_TRUE(DispatchUntil([&] { return device.Reads() >= 4; }));
    form.StopButtonClick();

    ASSERT_TRUE(form.LastRunRecord());
    const RunRecord& record = *form.LastRunRecord();
    EXPECT_FALSE(record.stalledSinceUtc.empty());
    EXPECT_GE(record.stalledSinceUtc, record.startedUtc);
    EXPECT_LE(record.stalledSinceUtc, record.stoppedUtc);
    EXPECT_EQ(record.framesRead, 3u);
    Lines expected = StopLinesWith("Stream thread did not end within 50 ms; it is left running.",
                                   "Freeing stream thread...");
    expected.insert(std::find(expected.begin(), expected.end(), "Stopped."),
                    "The board stopped delivering at " + record.stalledSinceUtc +
                        ": a frame read never returned (3 frames read).");
    EXPECT_EQ(LinesFrom("Stopping..."), expected);
    EXPECT_TRUE(form.ThreadsLeftRunning());
    EXPECT_LE(FramesInFile(), 3u);  // what was collected before the read hung
    EXPECT_EQ(form.LastRunOutcome(), TMainForm::RunOutcome::SavedWithLosses);
    ExpectIdle();
    // Let the stuck read return before the device goes away; the thread then ends by itself.
    release = true;
    ASSERT_TRUE(DispatchUntil([&] { return returned.load(); }));
    ASSERT_TRUE(DispatchUntil([] { return !CaptureRun::EarlierThreadsRunning(); }));
}

}  // namespace
