/*
 * Drives the main form through start-up, its start and stop buttons, close requests and the status
 * log, against a scripted board and message boxes that are answered from a queue. FormCreate must
 * come first where a test needs a run: with a board present it selects the first one and starts by
 * itself. A close request during a run opens a question, and its answer decides whether the run is
 * saved, abandoned or left going. The tests then compare the form's state, the capture file and
 * the calls the board received.
 */
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <thread>

#include "FormHarness.h"
#include "platform/PerformanceCounter.h"

namespace {

TEST(StartUp, WithoutABoardOnlyRevealsTheStartButton) {
    FormHarness h;
    h.device.mask = 0;
    h.form.FormCreate();
    EXPECT_EQ(h.form.CaptureFileName, h.captureFile);
    EXPECT_EQ(h.form.CounterFrequency, platform::QueryPerformanceFrequency());
    EXPECT_EQ(h.DeviceList().count(), 0);
    EXPECT_EQ(h.form.DeviceIndex, -1);
    // isVisibleTo tells whether the button would show if the form did, so the form need not be
    // shown here.
    EXPECT_TRUE(h.StartInButton().isVisibleTo(&h.form));
    EXPECT_FALSE(h.StopButton().isVisibleTo(&h.form));
    EXPECT_FALSE(h.StopButton().isEnabled());
    EXPECT_EQ(h.StatusList().count(), 0);
    EXPECT_TRUE(h.boxes.shown.empty());
}

TEST(StartUp, WithBoardsSelectsTheFirstListed) {
    FormHarness h;
    h.device.mask = 0b1100;
    h.form.FormCreate();
    EXPECT_EQ(h.DeviceList().count(), 2);
    EXPECT_EQ(FormHarness::Selected(h.DeviceList()), 0);
    // Bits 2 and 3 are set: row 0 is selected, and it holds board 2.
    EXPECT_EQ(h.form.DeviceIndex, 2);
    EXPECT_TRUE(h.boxes.shown.empty());
}

TEST(StartUp, WithoutACaptureFileKeepsTheNameEmpty) {
    ScriptedDevice device;
    device.mask = 0;
    FakeMessageBoxes boxes;
    // Built without FormHarness, whose form comes with a capture file name.
    TMainForm form(device, "", boxes);
    form.FormCreate();
    EXPECT_EQ(form.CaptureFileName, "");
}

TEST(StartButton, WithoutABoardFirstRevealsItselfThenWarns) {
    FormHarness h;
    h.device.mask = 0;
    // Detection only: FormCreate would already reveal the start button, and the first click below
    // is meant to do that.
    h.form.DetectButtonClick();

    h.form.StartButtonClick();
    EXPECT_TRUE(h.StartInButton().isVisibleTo(&h.form));
    EXPECT_TRUE(h.boxes.shown.empty());
    EXPECT_EQ(h.StatusList().count(), 0);

    // With the button revealed, a second click without a board warns and still logs nothing, so no
    // start sequence has begun.
    h.form.StartButtonClick();
    ASSERT_EQ(h.boxes.shown.size(), 1u);
    const FakeMessageBoxes::Box& box = h.boxes.shown[0];
    EXPECT_EQ(box.kind, FakeMessageBoxes::Kind::Warning);
    EXPECT_EQ(box.caption, "No Selection");
    EXPECT_EQ(box.text, "Please select a board(on the left) first.");
    EXPECT_EQ(box.buttons, QMessageBox::Ok);
    EXPECT_EQ(h.StatusList().count(), 0);
    EXPECT_TRUE(h.StartInButton().isVisibleTo(&h.form));
}

TEST(StopButton, DoesNothingWhileDisabled) {
    FormHarness h;
    h.form.StopButtonClick();
    h.form.StopButtonClick();
    EXPECT_EQ(h.StatusList().count(), 0);
    EXPECT_TRUE(h.boxes.shown.empty());
}

//! Sends the window a close request as the window manager would and says whether it closed.
bool RequestClose(TMainForm& form) {
    // A QCloseEvent starts out accepted, and sendEvent returns after the handler has run, so a
    // false result means that the form refused to close.
    QCloseEvent event;
    QCoreApplication::sendEvent(&form, &event);
    return event.isAccepted();
}

TEST(CloseQuery, WhileIdleClosesWithoutAsking) {
    FormHarness h;
    h.device.mask = 0;
    h.form.FormCreate();
    EXPECT_TRUE(RequestClose(h.form));
    EXPECT_TRUE(h.boxes.shown.empty());
    EXPECT_FALSE(h.form.RunAbandoned());
}

struct CloseCase {
    const char* name;
    QMessageBox::StandardButton answer;
    bool closes;
    bool abandoned;
    bool stillRunning;
    bool fileWritten;
    bool fileExists;  //!< A run holds its file from the start; an abandoned run removes it
};

void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

// Yes stops the run and saves it, then closes; No closes and drops the run. Cancel and a box
// closed without an answer (NoButton) must behave alike: the window stays, the run goes on and its
// file remains.
const CloseCase kCloseCases[] = {
    {"Yes", QMessageBox::Yes, true, false, false, true, true},
    {"No", QMessageBox::No, true, true, false, false, false},
    {"Cancel", QMessageBox::Cancel, false, false, true, false, true},
    {"BoxClosedOtherwise", QMessageBox::NoButton, false, false, true, false, true},
};

class CloseDuringRunTest : public ::testing::TestWithParam<CloseCase> {};

TEST_P(CloseDuringRunTest, AsksWhetherToStopFirst) {
    const CloseCase& c = GetParam();
    FormHarness h;
    // The run must not reach this limit before the close request, as the checks below need it
    // still in progress.
    h.form.Limits.frameLimit = 100'000;
    h.form.FormCreate();
    ASSERT_TRUE(h.form.RunInProgress());
    // Queued before the request, because the box takes its answer while the close event is still
    // being handled.
    h.boxes.answers = {c.answer};

    EXPECT_EQ(RequestClose(h.form), c.closes);
    ASSERT_EQ(h.boxes.shown.size(), 1u);
    const FakeMessageBoxes::Box& box = h.boxes.shown[0];
    EXPECT_EQ(box.kind, FakeMessageBoxes::Kind::Question);
    EXPECT_EQ(box.caption, "Stop?");
    EXPECT_EQ(box.text, "Stop before closing?");
    EXPECT_EQ(box.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(box.defaultButton, QMessageBox::Yes);
    EXPECT_EQ(h.form.RunAbandoned(), c.abandoned);
    EXPECT_EQ(h.form.RunInProgress(), c.stillRunning);
    EXPECT_EQ(std::filesystem::exists(h.captureFile), c.fileExists);
    // The board's outputBit8 serves as the sign that the file was written; only the Yes case
    // expects it set.
    EXPECT_EQ(h.device.outputBit8.load(), c.fileWritten);
    if (c.abandoned) {
        // Left as it was: the stream stays open, and nothing more reaches the board.
        EXPECT_EQ(h.device.CountOf("DIO_StreamClose"), 0u);
        EXPECT_FALSE(h.form.ThreadsLeftRunning());
        // Two counts taken 20 ms apart must agree; a thread still reading from the board would
        // raise the second.
        const uint32_t reads = h.device.Reads();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(h.device.Reads(), reads);
    }
}

INSTANTIATE_TEST_SUITE_P(MainForm, CloseDuringRunTest, ::testing::ValuesIn(kCloseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StatusLog, LogStatusSelectsTheNewLineAndAppendStatusDoesNot) {
    FormHarness h;
    h.form.LogStatus("Starting...");
    EXPECT_EQ(FormHarness::Selected(h.StatusList()), 0);
    h.form.AppendStatus("Risk of overflow; stopping...");
    // The appended line is row 1, yet row 0 stays selected. The next LogStatus adds row 2 and
    // selects that.
    EXPECT_EQ(FormHarness::Selected(h.StatusList()), 0);
    h.form.LogStatus("Stopped.");
    EXPECT_EQ(FormHarness::Selected(h.StatusList()), 2);
    EXPECT_EQ(FormHarness::Lines(h.StatusList()),
              QStringList({"Starting...", "Risk of overflow; stopping...", "Stopped."}));
}

TEST(StatusLog, LogStatusScrollsToTheNewLine) {
    FormHarness h;
    h.form.show();
    for (int n = 0; n < 100; ++n) h.form.LogStatus(QString::number(n));
    QListWidget& list = h.StatusList();
    const QRect last = list.visualItemRect(list.item(99));
    // The whole rectangle of row 99 must lie inside the viewport, so a line that is only partly
    // scrolled into view fails.
    EXPECT_TRUE(list.viewport()->rect().contains(last));
}

}  // namespace
