/*
 * Drives the form's handlers directly on a scripted device and checks how it starts up, refuses a
 * start without a board, and closes. Most tests set the device or the limits first and then call
 * FormCreate, which detects the boards and, with one present, starts a run. The closing tests
 * queue the user's answer, ask to close, and look at the form's state, the file and output bit 8
 * together. The last test covers the status list's selection alone.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "FormHarness.h"
#include "support/Pipeline.h"
#include "platform/PerformanceCounter.h"

namespace {

TEST(StartUp, WithoutABoardOnlyRevealsTheStartButton) {
    FormHarness h;
    h.device.mask = 0;
    h.form.FormCreate();
    EXPECT_EQ(h.form.CaptureFileName, h.captureFile);
    EXPECT_EQ(h.form.CounterFrequency, platform::QueryPerformanceFrequency());
    EXPECT_EQ(h.DeviceList.Count(), 0);
    EXPECT_EQ(h.form.DeviceIndex, -1);
    EXPECT_TRUE(h.StartInButton.Visible());
    EXPECT_FALSE(h.StopButton.Visible());
    EXPECT_FALSE(h.StopButton.Enabled());
    EXPECT_EQ(h.StatusList.Count(), 0);
    EXPECT_TRUE(h.boxes.shown.empty());
}

TEST(StartUp, WithBoardsSelectsTheFirstListed) {
    FormHarness h;
    h.device.mask = 0b1100;
    h.form.FormCreate();
    EXPECT_EQ(h.DeviceList.Count(), 2);
    EXPECT_EQ(h.DeviceList.Selected(), 0);
    EXPECT_EQ(h.form.DeviceIndex, 2);
    EXPECT_TRUE(h.boxes.shown.empty());
}

TEST(StartUp, WithoutACaptureFileKeepsTheNameEmpty) {
    FormHarness h("");
    h.device.mask = 0;
    h.form.FormCreate();
    EXPECT_EQ(h.form.CaptureFileName, "");
}

TEST(StartButton, WithoutABoardFirstRevealsItselfThenWarns) {
    FormHarness h;
    h.device.mask = 0;
    // Detects boards without trying a start. FormCreate would already have used up the first start
    // and revealed the button, and the first click below would warn.
    h.form.DetectButtonClick();

    h.form.StartButtonClick();
    EXPECT_TRUE(h.StartInButton.Visible());
    EXPECT_TRUE(h.boxes.shown.empty());
    EXPECT_EQ(h.StatusList.Count(), 0);

    h.form.StartButtonClick();
    ASSERT_EQ(h.boxes.shown.size(), 1u);
    const FakeMessageBoxes::Box& box = h.boxes.shown[0];
    EXPECT_EQ(box.kind, FakeMessageBoxes::Kind::Warning);
    EXPECT_EQ(box.caption, "No Selection");
    EXPECT_EQ(box.text, "Please select a board(on the left) first.");
    EXPECT_EQ(box.buttons, MessageBoxes::Ok);
    EXPECT_EQ(h.StatusList.Count(), 0);
    EXPECT_TRUE(h.StartInButton.Visible());
}

// The harness starts with the button disabled, as no run is going; the handler itself must check
// that, since the test calls it directly.
TEST(StopButton, DoesNothingWhileDisabled) {
    FormHarness h;
    h.form.StopButtonClick();
    h.form.StopButtonClick();
    EXPECT_EQ(h.StatusList.Count(), 0);
    EXPECT_TRUE(h.boxes.shown.empty());
}

TEST(CloseQuery, WhileIdleClosesWithoutAsking) {
    FormHarness h;
    // Without a board FormCreate starts no run, so there is nothing to ask about.
    h.device.mask = 0;
    h.form.FormCreate();
    EXPECT_TRUE(h.form.FormCloseQuery());
    EXPECT_TRUE(h.boxes.shown.empty());
    EXPECT_FALSE(h.form.RunAbandoned());
}

struct CloseCase {
    const char* name;
    MessageBoxes::Button answer;
    bool closes;
    bool abandoned;
    bool stillRunning;
    bool fileWritten;
    bool fileExists;  //!< A run holds its file from the start; an abandoned run removes it
};

void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

// Yes stops and saves, No gives the run up and removes its file, and the other two leave it
// running with its file in place but not yet written.
const CloseCase kCloseCases[] = {
    {"Yes", MessageBoxes::Yes, true, false, false, true, true},
    {"No", MessageBoxes::No, true, true, false, false, false},
    {"Cancel", MessageBoxes::Cancel, false, false, true, false, true},
    {"BoxClosedOtherwise", MessageBoxes::None, false, false, true, false, true},
};

class CloseDuringRunTest : public ::testing::TestWithParam<CloseCase> {};

TEST_P(CloseDuringRunTest, AsksWhetherToStopFirst) {
    const CloseCase& c = GetParam();
    FormHarness h;
    // Far above the harness's 64 frames, so that the run cannot end by itself before the question
    // is asked.
    h.form.Limits.frameLimit = 100'000;
    h.form.FormCreate();
    ASSERT_TRUE(h.form.RunInProgress());
    // Must be queued before FormCloseQuery, which needs the answer before it can return.
    h.boxes.answers = {c.answer};

    EXPECT_EQ(h.form.FormCloseQuery(), c.closes);
    ASSERT_EQ(h.boxes.shown.size(), 1u);
    const FakeMessageBoxes::Box& box = h.boxes.shown[0];
    EXPECT_EQ(box.kind, FakeMessageBoxes::Kind::Question);
    EXPECT_EQ(box.caption, "Stop?");
    EXPECT_EQ(box.text, "Stop before closing?");
    EXPECT_EQ(box.buttons, MessageBoxes::Yes | MessageBoxes::No | MessageBoxes::Cancel);
    EXPECT_EQ(box.defaultButton, MessageBoxes::Yes);
    EXPECT_EQ(h.form.RunAbandoned(), c.abandoned);
    EXPECT_EQ(h.form.RunInProgress(), c.stillRunning);
    EXPECT_EQ(std::filesystem::exists(h.captureFile), c.fileExists);
    // Bit 8 is raised only after the file is saved, so it tells a written file from one that
    // merely exists.
    EXPECT_EQ(h.device.outputBit8.load(), c.fileWritten);
    if (c.abandoned) {
        // Left as it was: the stream stays open, and nothing more reaches the board.
        EXPECT_EQ(h.device.CountOf("DIO_StreamClose"), 0u);
        EXPECT_FALSE(h.form.ThreadsLeftRunning());
        // Two counts 20 ms apart must agree: a reading thread still alive would have moved the
        // second on.
        const uint32_t reads = h.device.Reads();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(h.device.Reads(), reads);
    }
}

INSTANTIATE_TEST_SUITE_P(MainForm, CloseDuringRunTest, ::testing::ValuesIn(kCloseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CloseQuery, NoToAStreamedRunKeepsTheFramesWrittenAndLeavesBit8Low) {
    FormHarness h;
    std::ofstream(h.captureFile + ".json") << "{}";  // an earlier capture's
    h.form.Options.stream = true;
    h.form.Limits.frameLimit = 100'000;
    h.form.FormCreate();
    ASSERT_TRUE(h.form.RunInProgress());
    const auto written = [&] {
        std::error_code error;
        // On failure file_size returns the largest value, which is above 0, so the error must be
        // checked too, and after the call that sets it.
        return std::filesystem::file_size(h.captureFile, error) > 0 && !error;
    };
    // Answering No before anything is on disk would leave no samples for the checks below.
    ASSERT_TRUE(h.DispatchUntil(written));
    h.boxes.answers = {MessageBoxes::No};

    EXPECT_TRUE(h.form.FormCloseQuery());
    EXPECT_TRUE(h.form.RunAbandoned());
    // A streamed file exists from the start: the No answer closes it as it stands.
    const std::vector<uint16_t> samples = ReadSamples(h.captureFile);
    EXPECT_GT(samples.size(), 0u);
    EXPECT_EQ(samples.size() % FramePoints, 0u);
    // FirstCounterBreak gives the sample count when it finds no gap, so equality means an unbroken
    // counter.
    EXPECT_EQ(FirstCounterBreak(samples), samples.size());
    EXPECT_FALSE(h.device.outputBit8.load());
    EXPECT_FALSE(std::filesystem::exists(h.captureFile + ".json"));
}

TEST(StatusLog, LogStatusSelectsTheNewLineAndAppendStatusDoesNot) {
    FormHarness h;
    h.form.LogStatus("Starting...");
    EXPECT_EQ(h.StatusList.Selected(), 0);
    h.form.AppendStatus("Risk of overflow; stopping...");
    // The appended line has index 1, yet the selection stays at 0; the next LogStatus then jumps
    // to 2.
    EXPECT_EQ(h.StatusList.Selected(), 0);
    h.form.LogStatus("Stopped.");
    EXPECT_EQ(h.StatusList.Selected(), 2);
    EXPECT_EQ(h.StatusList.Lines(),
              (std::vector<std::string>{"Starting...", "Risk of overflow; stopping...",
                                        "Stopped."}));
}

}  // namespace
