// The Win32 window as it stands before its start-up: its controls, their places, captions and
// states, the window's frame, and how the columns follow a resize. The layout's figures are
// pixels at 96 dpi, the density Wine and a plain Windows desktop start at.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Win32WindowHarness.h"
#include "win32/DpiScale.h"

namespace {

// Creates the window on a scripted device and reads its geometry, styles, fonts, tab order and
// resizing back through the Windows API; the form's own start-up routine is not called here. A
// table of controls feeds one parameterized test, so each row runs as a test of its own, while the
// other tests look at the window as a whole. Each test builds its own harness, so nothing carries
// over between them. Tests that compare pixels skip themselves when the window is not at the
// design density.
struct ControlCase {
    const char* name;
    int id;
    const wchar_t* className;
    RECT place;           // in the window's client area
    const char* caption;  // nullptr: the control shows no caption
    bool shown;           // visible once the window is shown
    bool enabled;
};

// gtest finds this by argument-dependent lookup and prints the row's name on a failure; without it
// the struct would appear as raw bytes.
void PrintTo(const ControlCase& c, std::ostream* out) { *out << c.name; }

using W = Win32MainWindow;
// Places are left, top, right, bottom, with right and bottom just outside the control:
// DetectButton at {60, 0, 133, 25} is 73 wide and 25 high. The columns share the edges 193, 290
// and 547, and the six labels are 17 pixels high each, ending at 6 * 17 = 102. Moving one edge
// therefore means changing its neighbours' rows too.
const ControlCase kControls[] = {
    {"DeviceList", W::DeviceListId, L"ListBox", {0, 25, 193, 339}, nullptr, true, true},
    {"DetectButton", W::DetectButtonId, L"Button", {60, 0, 133, 25}, "Re&detect", true, true},
    {"StartInButton", W::StartInButtonId, L"Button", {193, 0, 290, 24}, "&Start", false, true},
    {"StopButton", W::StopButtonId, L"Button", {193, 24, 290, 48}, "S&top", false, false},
    {"RepLabel0", W::RepLabel0Id + 0, L"Static", {290, 0, 547, 17}, "", true, true},
    {"RepLabel1", W::RepLabel0Id + 1, L"Static", {290, 17, 547, 34}, "", true, true},
    {"RepLabel2", W::RepLabel0Id + 2, L"Static", {290, 34, 547, 51}, "", true, true},
    {"RepLabel3", W::RepLabel0Id + 3, L"Static", {290, 51, 547, 68}, "", true, true},
    {"RepLabel4", W::RepLabel0Id + 4, L"Static", {290, 68, 547, 85}, "", true, true},
    {"RepLabel5", W::RepLabel0Id + 5, L"Static", {290, 85, 547, 102}, "", true, true},
    {"StatusList", W::StatusListId, L"ListBox", {547, 0, 790, 339}, nullptr, true, true},
};

// Only answers the question: GTEST_SKIP returns from the function it stands in, so each test has
// to call it in its own body.
bool At96Dpi(HWND window) { return DpiScale::OfWindow(window).Dpi() == DpiScale::DesignDpi; }

class ControlTest : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ControlTest, StandsWhereAndAsTheWindowIsDrawn) {
    const ControlCase& c = GetParam();
    Win32WindowHarness h;
    if (!At96Dpi(h.Handle())) GTEST_SKIP() << "the figures are for 96 dpi";
    // Must come before the visibility check, because IsWindowVisible is false for a child as long
    // as its parent is hidden.
    h.window->Show();
    HWND control = h.Control(c.id);
    ASSERT_NE(control, nullptr);
    wchar_t className[64] = {};
    ::GetClassNameW(control, className, 64);
    // Window class names ignore case, so the comparison does too.
    EXPECT_EQ(::lstrcmpiW(className, c.className), 0) << Narrow(className);
    EXPECT_EQ(Win32WindowHarness::PlaceOf(control), c.place);
    EXPECT_EQ(::IsWindowVisible(control) != FALSE, c.shown);
    EXPECT_EQ(::IsWindowEnabled(control) != FALSE, c.enabled);
    // An empty caption is still compared, so the labels must be blank, while nullptr skips the
    // check for the lists. The text is compared with its ampersand, which marks the Alt key
    // letter.
    if (c.caption != nullptr) {
        EXPECT_EQ(WindowText(control), c.caption);
    }
}

// The row's name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(MainWindow, ControlTest, ::testing::ValuesIn(kControls),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Win32Window, IsAnUntitledSizeableWindowOf790By339CentredOnTheScreen) {
    Win32WindowHarness h;
    if (!At96Dpi(h.Handle())) GTEST_SKIP() << "the figures are for 96 dpi";
    h.window->Show();
    RECT client{};
    ASSERT_TRUE(::GetClientRect(h.Handle(), &client));
    EXPECT_EQ(client.right - client.left, 790);
    EXPECT_EQ(client.bottom - client.top, 339);
    EXPECT_EQ(::GetWindowTextLengthW(h.Handle()), 0) << "a blank title bar";
    const LONG_PTR style = Win32WindowHarness::Style(h.Handle());
    // WS_CAPTION is made of two bits, so the masked style is compared with the whole value; a test
    // for non-zero would pass with just one of them set.
    for (const LONG_PTR bit : {WS_CAPTION, WS_SYSMENU, WS_THICKFRAME, WS_MINIMIZEBOX,
                               WS_MAXIMIZEBOX}) {
        EXPECT_EQ(style & bit, bit) << std::hex << bit;
    }
    MONITORINFO monitor{};
    // GetMonitorInfoW fails unless the size is filled in first.
    monitor.cbSize = sizeof(monitor);
    ASSERT_TRUE(::GetMonitorInfoW(::MonitorFromWindow(h.Handle(), MONITOR_DEFAULTTOPRIMARY),
                                  &monitor));
    RECT frame{};
    ::GetWindowRect(h.Handle(), &frame);
    const RECT& work = monitor.rcWork;
    // The centre is that of the work area, which leaves out the taskbar. The tolerance of 1
    // absorbs integer halving: a frame from 556 to 1363 gives 1919 / 2 = 959, against 960 for a
    // work area from 0 to 1920.
    EXPECT_NEAR((frame.left + frame.right) / 2, (work.left + work.right) / 2, 1);
    EXPECT_NEAR((frame.top + frame.bottom) / 2, (work.top + work.bottom) / 2, 1);
}

TEST(Win32Window, PaintsInTheFaceColourWithOneFontOf11PixelsEverywhere) {
    Win32WindowHarness h;
    if (!At96Dpi(h.Handle())) GTEST_SKIP() << "the figures are for 96 dpi";
    // Compares handles: the class must hold the system's own brush, and the index form
    // COLOR_BTNFACE + 1 would not match.
    EXPECT_EQ(reinterpret_cast<HBRUSH>(::GetClassLongPtrW(h.Handle(), GCLP_HBRBACKGROUND)),
              ::GetSysColorBrush(COLOR_BTNFACE));
    const auto font = [](HWND control) {
        return reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
    };
    const HFONT listFont = font(h.Control(Win32MainWindow::DeviceListId));
    ASSERT_NE(listFont, nullptr) << "the controls would show the system font";
    LOGFONTW logical{};
    ASSERT_NE(::GetObjectW(listFont, sizeof(logical), &logical), 0);
    // A negative height asks for the character height without internal leading; a positive 11
    // would mean the whole cell and give smaller letters.
    EXPECT_EQ(logical.lfHeight, -11);
    // Handles are compared, so the children must share one font object; an identical font created
    // separately would fail here.
    for (HWND child = ::GetWindow(h.Handle(), GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        EXPECT_EQ(font(child), listFont) << "control " << ::GetDlgCtrlID(child);
    }
}

TEST(Win32Window, TabGoesFromTheBoardListThroughTheButtonsToTheLog) {
    Win32WindowHarness h;
    std::vector<int> tabStops;
    // Dialog keyboard navigation follows this sibling order. Only the style bit is read, so the
    // hidden Start and Stop buttons count as well.
    for (HWND child = ::GetWindow(h.Handle(), GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        if ((Win32WindowHarness::Style(child) & WS_TABSTOP) != 0) {
            tabStops.push_back(::GetDlgCtrlID(child));
        }
    }
    EXPECT_EQ(tabStops, (std::vector<int>{W::DeviceListId, W::DetectButtonId, W::StartInButtonId,
                                          W::StopButtonId, W::StatusListId}));
}

TEST(Win32Window, ListsKeepTheirLinesInOrderAt13PixelsALineAndReportLinesAlignRight) {
    Win32WindowHarness h;
    if (!At96Dpi(h.Handle())) GTEST_SKIP() << "the figures are for 96 dpi";
    for (const int id : {W::DeviceListId, W::StatusListId}) {
        HWND list = h.Control(id);
        // Added out of alphabetical order on purpose: a list with the sort style would give back
        // a, b, c.
        for (const wchar_t* line : {L"b", L"a", L"c"}) {
            ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        }
        EXPECT_EQ(Win32WindowHarness::Lines(list), (std::vector<std::string>{"b", "a", "c"}))
            << "control " << id << " sorts its lines";
        EXPECT_EQ(::SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), 13) << "control " << id;
    }
    for (int n = 0; n < 6; ++n) {
        // The type is a number within the masked field, not a flag: SS_RIGHT is 2, and SS_ICON,
        // which is 3, contains the same bit.
        EXPECT_EQ(Win32WindowHarness::Style(h.RepLabel(n)) & SS_TYPEMASK, SS_RIGHT) << n;
    }
}

TEST(Win32Window, TheColumnsFollowTheWindowsHeightAndTheLogItsWidth) {
    struct Size {
        int width;
        int height;
    };
    Win32WindowHarness h;
    if (!At96Dpi(h.Handle())) GTEST_SKIP() << "the figures are for 96 dpi";
    h.window->Show();
    // One window goes through a larger, a smaller and then its first size, so an error that builds
    // up from one resize to the next would show in the last round.
    for (const Size client : {Size{1000, 500}, Size{600, 200}, Size{790, 339}}) {
        // SetWindowPos takes the outer size, so the wanted client size is first widened by the
        // frame. That makes left and top negative, hence the differences below.
        RECT frame{0, 0, client.width, client.height};
        ::AdjustWindowRectEx(&frame, static_cast<DWORD>(Win32WindowHarness::Style(h.Handle())),
                             FALSE, 0);
        ::SetWindowPos(h.Handle(), nullptr, 0, 0, frame.right - frame.left,
                       frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
        RECT actual{};
        ::GetClientRect(h.Handle(), &actual);
        // Windows may limit the size it is asked for; the places below mean something only if the
        // client area really has the wanted size.
        ASSERT_EQ(actual.right, client.width);
        ASSERT_EQ(actual.bottom, client.height);
        const std::string size = std::to_string(client.width) + "x" + std::to_string(client.height);
        // At 600x200 the board list shrinks to end at 200 and the log is left 600 - 547 = 53 wide,
        // while the button and label checked below stay put.
        EXPECT_EQ(Win32WindowHarness::PlaceOf(h.Control(W::DeviceListId)),
                  (RECT{0, 25, 193, client.height})) << size;
        EXPECT_EQ(Win32WindowHarness::PlaceOf(h.Control(W::StatusListId)),
                  (RECT{547, 0, client.width, client.height})) << size;
        EXPECT_EQ(Win32WindowHarness::PlaceOf(h.Control(W::StartInButtonId)),
                  (RECT{193, 0, 290, 24})) << size;
        EXPECT_EQ(Win32WindowHarness::PlaceOf(h.RepLabel(5)), (RECT{290, 85, 547, 102})) << size;
    }
}

}  // namespace
