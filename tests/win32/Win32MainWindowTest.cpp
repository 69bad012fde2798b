// The form driven through the Win32 window: the message loop, the timer, the workers' posts,
// the user's input and the close request reach it as the window wires them.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Win32WindowHarness.h"
#include "capture/FrameBuffer.h"
#include "capture/Messages.h"
#include "platform/WideText.h"

namespace {

using W = Win32MainWindow;

//! Frames that take a millisecond each: a run that goes on until the test ends it.
void SlowFrames(ScriptedDevice& device) {
    auto fast = device.frame;
    device.frame = [fast](uint32_t read, uint32_t points, uint16_t* buffer, uint32_t* bytes) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return fast(read, points, buffer, bytes);
    };
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(Win32Run, TheStartUpListsTheBoardAndItsRunEndsAtTheFrameLimitWithTheFileSaved) {
    Win32WindowHarness h;
    h.form->Guarded([&] { h.form->FormCreate(); });
    h.window->Show();

    HWND boards = h.Control(W::DeviceListId);
    EXPECT_EQ(Win32WindowHarness::Lines(boards), (std::vector<std::string>{"0: Board 0[1234]"}));
    EXPECT_EQ(Win32WindowHarness::Selected(boards), 0);
    ASSERT_TRUE(h.form->RunInProgress());
    EXPECT_FALSE(::IsWindowEnabled(boards)) << "no other board while a run is going";
    EXPECT_TRUE(::IsWindowEnabled(h.Control(W::StopButtonId)));

    ASSERT_TRUE(h.DispatchUntil([&] { return !h.form->RunInProgress(); }));
    HWND log = h.Control(W::StatusListId);
    const std::vector<std::string> lines = Win32WindowHarness::Lines(log);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(Contains(lines, "Risk of overflow; stopping..."));
    EXPECT_EQ(lines.back(), "Stopped.");
    EXPECT_EQ(Win32WindowHarness::Selected(log), static_cast<int>(lines.size()) - 1);
    EXPECT_EQ(WindowText(h.RepLabel(4)), "40/40");
    EXPECT_EQ(std::filesystem::file_size(h.captureFile),
              Win32WindowHarness::kFrameLimit * FramePoints * 2);
    EXPECT_TRUE(::IsWindowVisible(h.Control(W::StartInButtonId)));
    EXPECT_FALSE(::IsWindowEnabled(h.Control(W::StopButtonId)));
    EXPECT_TRUE(::IsWindowEnabled(boards));
    EXPECT_EQ(::GetWindowTextLengthW(h.Handle()), 0) << "the title stays blank";
}

TEST(Win32Run, TheTimerShowsTheThroughputAndEndsTheRunWhenTheBoardIsDone) {
    Win32WindowHarness h(SlowFrames);
    h.form->Limits.frameLimit = 100'000;
    h.form->Guarded([&] { h.form->FormCreate(); });
    ASSERT_TRUE(h.form->RunInProgress());
    ASSERT_TRUE(h.DispatchUntil([&] { return !WindowText(h.RepLabel(0)).empty(); }));
    EXPECT_EQ(WindowText(h.RepLabel(0)).rfind("Throughput: ", 0), 0u) << WindowText(h.RepLabel(0));

    h.device.inputBit0 = 1;  // the board has sent everything
    ASSERT_TRUE(h.DispatchUntil([&] { return !h.form->RunInProgress(); }));
    const std::vector<std::string> lines = Win32WindowHarness::Lines(h.Control(W::StatusListId));
    EXPECT_TRUE(Contains(lines, "Data transmission complete, stopping..."));
    EXPECT_EQ(lines.back(), "Stopped.");
    EXPECT_TRUE(std::filesystem::exists(h.captureFile));
}

TEST(Win32Messages, PostsFromAWorkerThreadReachTheFormInTheirOrder) {
    Win32WindowHarness h;
    std::thread worker([port = h.form->Port()] {
        for (uint32_t done = 1; done <= 100; ++done) port->Post(UM_SAVEPROGRESS, done, 100);
    });
    worker.join();
    ASSERT_TRUE(h.DispatchUntil([&] { return WindowText(h.RepLabel(4)) == "64/64"; }));
    // Nothing older arrives after the last.
    h.window->DispatchPending();
    EXPECT_EQ(WindowText(h.RepLabel(4)), "64/64");
}

// Every message a worker may post must pass the window procedure on to the form: one that is
// left out goes to DefWindowProc, and the run it should end goes on.
struct EndingMessageCase {
    const char* name;
    uint32_t message;
    uint32_t wParam;
    uint32_t lParam;
    const char* logged;  //!< The start of the line the form logs for it
};

const EndingMessageCase kEndingMessages[] = {
    {"FrameLimit", UM_FRAMELIMIT, 0, 0, "Risk of overflow; stopping..."},
    {"AllocFailed", UM_ALLOCFAILED, 7, 0, "Out of memory for frame buffers after 7 buffers"},
    {"BoardSilent", UM_BOARDSILENT, 1000, 1167, "No frame could be read for 1 s"},
    {"DiskTooSlow", UM_DISKTOOSLOW, 2048, 0, "The disk cannot keep up with the board"},
};

void PrintTo(const EndingMessageCase& c, std::ostream* out) {
    *out << c.name;
}

class EndingMessageTest : public ::testing::TestWithParam<EndingMessageCase> {};

TEST_P(EndingMessageTest, FromAWorkerReachesTheFormAndEndsTheRun) {
    const EndingMessageCase& c = GetParam();
    Win32WindowHarness h(SlowFrames);
    h.form->Limits.frameLimit = 100'000;
    h.form->Guarded([&] { h.form->FormCreate(); });
    ASSERT_TRUE(h.form->RunInProgress());
    std::thread([&, port = h.form->Port()] { port->Post(c.message, c.wParam, c.lParam); }).join();
    ASSERT_TRUE(h.DispatchUntil([&] { return !h.form->RunInProgress(); }));
    const std::vector<std::string> lines = Win32WindowHarness::Lines(h.Control(W::StatusListId));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.rfind(c.logged, 0) == 0;
    })) << c.logged;
    EXPECT_EQ(lines.back(), "Stopped.");
}

INSTANTIATE_TEST_SUITE_P(Win32Messages, EndingMessageTest, ::testing::ValuesIn(kEndingMessages),
                         [](const auto& info) { return std::string(info.param.name); });

// The form's own selection (at start-up, after Redetect) must not count as the user's: only a
// click or a key in the list takes a new board.
struct SelectionCase {
    const char* name;
    std::function<void(HWND list)> selectSecondLine;
};

const SelectionCase kUserSelections[] = {
    {"Key", [](HWND list) { ::SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0); }},
    {"Click",
     [](HWND list) {
         RECT line{};
         ::SendMessageW(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&line));
         const LPARAM at = MAKELPARAM(line.left + 2, (line.top + line.bottom) / 2);
         ::SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
         ::SendMessageW(list, WM_LBUTTONUP, 0, at);
     }},
};

class UserSelectionTest : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(UserSelectionTest, TakesTheBoardWhereTheProgramsOwnSelectionDoesNot) {
    // Boards 0 and 2: the second line's device index is not its line number.
    Win32WindowHarness h([](ScriptedDevice& device) { device.mask = 0b101; });
    h.window->Show();
    h.form->Guarded([&] { h.form->DetectButtonClick(); });
    HWND list = h.Control(W::DeviceListId);
    ASSERT_EQ(Win32WindowHarness::Lines(list).size(), 2u);
    ASSERT_EQ(h.form->DeviceIndex, 0);

    ::SendMessageW(list, LB_SETCURSEL, 1, 0);
    h.window->DispatchPending();
    EXPECT_EQ(h.form->DeviceIndex, 0) << "the program's selection ran the user's handler";

    ::SendMessageW(list, LB_SETCURSEL, 0, 0);
    GetParam().selectSecondLine(list);
    h.window->DispatchPending();
    EXPECT_EQ(Win32WindowHarness::Selected(list), 1);
    EXPECT_EQ(h.form->DeviceIndex, 2);
}

INSTANTIATE_TEST_SUITE_P(Win32Window, UserSelectionTest, ::testing::ValuesIn(kUserSelections),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Win32Window, EachButtonRunsItsOwnHandler) {
    {
        Win32WindowHarness h;
        const size_t scans = h.device.CountOf("GetDevices");
        ::SendMessageW(h.Control(W::DetectButtonId), BM_CLICK, 0, 0);
        EXPECT_EQ(h.device.CountOf("GetDevices"), scans + 1) << "Redetect";
        EXPECT_FALSE(h.form->RunInProgress());
    }
    {
        Win32WindowHarness h([](ScriptedDevice& device) { device.mask = 0; });
        h.form->Guarded([&] { h.form->FormCreate(); });  // no board: offers Start
        ASSERT_TRUE(Win32WindowHarness::Style(h.Control(W::StartInButtonId)) & WS_VISIBLE);
        ::SendMessageW(h.Control(W::StartInButtonId), BM_CLICK, 0, 0);
        ASSERT_EQ(h.boxes.shown.size(), 1u) << "Start";
        EXPECT_EQ(h.boxes.shown[0].caption, "No Selection");
    }
    {
        Win32WindowHarness h(SlowFrames);
        h.form->Limits.frameLimit = 100'000;
        h.form->Guarded([&] { h.form->FormCreate(); });
        ASSERT_TRUE(h.form->RunInProgress());
        // Stop stays hidden during a run, but it is a real button all the same.
        ::ShowWindow(h.Control(W::StopButtonId), SW_SHOWNA);
        ::SendMessageW(h.Control(W::StopButtonId), BM_CLICK, 0, 0);
        EXPECT_FALSE(h.form->RunInProgress()) << "Stop";
        EXPECT_EQ(Win32WindowHarness::Lines(h.Control(W::StatusListId)).back(), "Stopped.");
    }
}

TEST(Win32Window, AltWithACaptionsUnderlinedLetterPressesItsButton) {
    Win32WindowHarness h;
    h.window->Show();
    const size_t scans = h.device.CountOf("GetDevices");
    // As the keyboard delivers Alt+D to the control with the focus.
    ::PostMessageW(h.Control(W::DeviceListId), WM_SYSCHAR, L'd', LPARAM{1} << 29);
    ASSERT_TRUE(h.DispatchUntil([&] { return h.device.CountOf("GetDevices") > scans; },
                                std::chrono::seconds(5)));
}

TEST(Win32Window, TheLogScrollsSidewaysToTheEndOfItsLongestLine) {
    Win32WindowHarness h;
    h.window->Show();
    HWND log = h.Control(W::StatusListId);
    h.form->LogStatus("Starting...");
    const std::string reason =
        "VELMOR.dll is a 32-bit library; this is the 64-bit digirec: use digirec-win32 (the "
        "library at C:\\Program Files\\Vendor\\Board Support\\bin\\VELMOR.dll)";
    h.form->LogError(reason);

    // The line's width in the list's own font.
    HDC dc = ::GetDC(log);
    HGDIOBJ previous =
        ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(log, WM_GETFONT, 0, 0)));
    const std::wstring wide = platform::Widen(reason);
    SIZE text{};
    ::GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &text);
    ::SelectObject(dc, previous);
    ::ReleaseDC(log, dc);
    RECT client{};
    ::GetClientRect(log, &client);
    ASSERT_GT(text.cx, client.right) << "the line fits without scrolling";

    EXPECT_TRUE(Win32WindowHarness::Style(log) & WS_HSCROLL);
    EXPECT_GE(::SendMessageW(log, LB_GETHORIZONTALEXTENT, 0, 0), text.cx);
    SCROLLINFO sideways{};
    sideways.cbSize = sizeof(sideways);
    sideways.fMask = SIF_RANGE;
    ASSERT_TRUE(::GetScrollInfo(log, SB_HORZ, &sideways));
    EXPECT_GE(sideways.nMax, text.cx);
}

TEST(Win32Close, WithoutARunTheWindowGoesAndItsMessageLoopEnds) {
    Win32WindowHarness h;
    HWND window = h.Handle();
    auto port = h.form->Port();
    ::SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(h.boxes.shown.empty());
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_EQ(h.window->Handle(), nullptr);
    MSG quit{};
    EXPECT_TRUE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    // A worker's late post goes nowhere now, and the loop still ends.
    port->Post(UM_SAVEPROGRESS, 1, 2);
    EXPECT_EQ(h.window->RunMessageLoop(), 0);
}

//! The window shown with a run going that lasts until something stops it.
struct Win32CloseDuringARun : ::testing::Test {
    Win32WindowHarness h{SlowFrames};
    void SetUp() override {
        h.form->Limits.frameLimit = 100'000;
        h.form->Guarded([&] { h.form->FormCreate(); });
        h.window->Show();
        ASSERT_TRUE(h.form->RunInProgress());
    }
};

TEST_F(Win32CloseDuringARun, ItAsksCancelKeepsTheRunAndYesSavesBeforeTheWindowGoes) {
    h.boxes.answers = {MessageBoxes::Cancel};
    ::SendMessageW(h.Handle(), WM_CLOSE, 0, 0);
    ASSERT_EQ(h.boxes.shown.size(), 1u);
    EXPECT_EQ(h.boxes.shown[0].text, "Stop before closing?");
    EXPECT_EQ(h.boxes.shown[0].buttons,
              unsigned{MessageBoxes::Yes | MessageBoxes::No | MessageBoxes::Cancel});
    EXPECT_EQ(h.boxes.shown[0].defaultButton, MessageBoxes::Yes);
    EXPECT_TRUE(::IsWindow(h.Handle()));
    EXPECT_TRUE(h.form->RunInProgress());

    h.boxes.answers = {MessageBoxes::Yes};
    HWND window = h.Handle();
    ::SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_FALSE(h.form->RunInProgress());
    EXPECT_TRUE(h.device.outputBit8.load());
    EXPECT_TRUE(std::filesystem::exists(h.captureFile));
}

TEST_F(Win32CloseDuringARun, DuringTheStopTheWindowShowsItThroughToStoppedAndThenGoes) {
    HWND window = h.Handle();
    // The user closes the window while the stop waits for the capture to be written: output
    // bit 8 goes up once it is, and the stop waits for the thread that raises it.
    std::atomic<bool> closed{false};
    h.device.onWrite1 = [&] {
        ::PostMessageW(window, WM_CLOSE, 0, 0);
        closed = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    };
    ::ShowWindow(h.Control(W::StopButtonId), SW_SHOWNA);
    ::SendMessageW(h.Control(W::StopButtonId), BM_CLICK, 0, 0);

    ASSERT_TRUE(closed.load());
    ASSERT_TRUE(::IsWindow(window)) << "the window went during the stop";
    EXPECT_EQ(Win32WindowHarness::Lines(h.Control(W::StatusListId)).back(), "Stopped.");
    EXPECT_TRUE(h.boxes.shown.empty()) << "nothing to ask once the run is stopping";
    EXPECT_TRUE(h.DispatchUntil([&] { return !::IsWindow(window); }));
    EXPECT_TRUE(h.device.outputBit8.load());
}

TEST_F(Win32CloseDuringARun, ATerminationRequestSavesTheRunAndClosesWithoutAsking) {
    // Ctrl+C or closing the console that started the window: its handler posts from a thread
    // of the system's.
    HWND window = h.Handle();
    std::thread([port = h.form->Port()] { port->Post(UM_TERMINATE, 0, 0); }).join();
    ASSERT_TRUE(h.DispatchUntil([&] { return !::IsWindow(window); }));
    EXPECT_TRUE(h.boxes.shown.empty());
    EXPECT_FALSE(h.form->RunInProgress());
    EXPECT_TRUE(h.device.outputBit8.load());
    EXPECT_GT(std::filesystem::file_size(h.captureFile), 0u);
    ASSERT_TRUE(h.form->LastRunRecord().has_value());
    EXPECT_EQ(h.form->LastRunRecord()->stopReason, StopReason::Signal);
}

}  // namespace
