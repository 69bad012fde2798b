// The message boxes as Windows shows them: which buttons a box has, which one Enter presses,
// and what pressing each answers. A helper thread finds the box and presses a button in it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "win32/Win32MessageBoxes.h"
#include "win32/WinApi.h"
#include "win32/WindowText.h"

namespace {

//! What the helper saw of the box it pressed a button in.
struct SeenBox {
    // Stays false when the wait ends without a box; the other fields then keep their defaults.
    bool found = false;
    std::string caption;
    // In the order the helper asks for the ids, which is not the order on the screen.
    std::vector<int> buttons;  // the ids of the buttons present, of IDOK, IDCANCEL, IDYES, IDNO
    // Stays 0 when no visible button has the default style.
    int defaultButton = 0;
};

//! Waits (10 s at most) for a message box of thread owner, notes it and presses press in it.
std::thread PressInNextBox(DWORD owner, int press, SeenBox& seen) {
    // A message box blocks its caller until it is answered, so the search has to run on another
    // thread. It writes to seen by reference: the caller must keep seen alive and join before
    // reading it.
    return std::thread([owner, press, &seen] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        HWND box = nullptr;
        // The helper starts before the box is opened, so the first searches may well find nothing.
        while (box == nullptr && std::chrono::steady_clock::now() < until) {
            ::EnumThreadWindows(
                owner,
                [](HWND window, LPARAM found) -> BOOL {
                    wchar_t className[16] = {};
                    ::GetClassNameW(window, className, 16);
                    // #32770 is the system's class for dialogs, message boxes included. A box that
                    // is not visible yet is passed over and found in a later round.
                    if (std::wstring(className) != L"#32770" || !::IsWindowVisible(window)) {
                        return TRUE;
                    }
                    *reinterpret_cast<HWND*>(found) = window;
                    // FALSE ends the enumeration at the first match, TRUE above goes on to the
                    // next window.
                    return FALSE;
                },
                reinterpret_cast<LPARAM>(&box));
            if (box == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (box == nullptr) return;
        seen.found = true;
        seen.caption = WindowText(box);
        for (const int id : {IDOK, IDCANCEL, IDYES, IDNO}) {
            HWND button = ::GetDlgItem(box, id);
            // GetDlgItem gives null for an id the box does not have.
            if (button == nullptr || !::IsWindowVisible(button)) continue;
            seen.buttons.push_back(id);
            // The button type is a value in the low bits of the style, so it is masked out before
            // comparing.
            if ((::GetWindowLongPtrW(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
                seen.defaultButton = id;
            }
        }
        ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(press, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(box, press)));
    });
}

// The request and the answer use the MessageBoxes values, while the expected buttons, the expected
// default and the press use Windows ids, so a row checks the translation both ways. List
// expectedButtons in the helper's order: IDOK, IDCANCEL, IDYES, IDNO.
struct BoxCase {
    const char* name;
    unsigned buttons;
    MessageBoxes::Button defaultButton;
    std::vector<int> expectedButtons;
    int expectedDefault;
    int press;
    MessageBoxes::Button answer;
};

void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.name; }

// The first row presses the default button and the others press a different one, so an
// implementation that always answered the default would fail. The default is also placed first,
// second and third among the buttons.
const BoxCase kQuestions[] = {
    {"StopBeforeClosingYes", MessageBoxes::Yes | MessageBoxes::No | MessageBoxes::Cancel,
     MessageBoxes::Yes, {IDCANCEL, IDYES, IDNO}, IDYES, IDYES, MessageBoxes::Yes},
    {"StopBeforeClosingNo", MessageBoxes::Yes | MessageBoxes::No | MessageBoxes::Cancel,
     MessageBoxes::Yes, {IDCANCEL, IDYES, IDNO}, IDYES, IDNO, MessageBoxes::No},
    {"StopBeforeClosingCancel", MessageBoxes::Yes | MessageBoxes::No | MessageBoxes::Cancel,
     MessageBoxes::Yes, {IDCANCEL, IDYES, IDNO}, IDYES, IDCANCEL, MessageBoxes::Cancel},
    {"DefaultOnTheThirdButton", MessageBoxes::Yes | MessageBoxes::No | MessageBoxes::Cancel,
     MessageBoxes::Cancel, {IDCANCEL, IDYES, IDNO}, IDCANCEL, IDNO, MessageBoxes::No},
    {"DefaultOnTheSecondButton", MessageBoxes::Yes | MessageBoxes::No, MessageBoxes::No,
     {IDYES, IDNO}, IDNO, IDYES, MessageBoxes::Yes},
    {"OkCancel", MessageBoxes::Ok | MessageBoxes::Cancel, MessageBoxes::Ok, {IDOK, IDCANCEL},
     IDOK, IDCANCEL, MessageBoxes::Cancel},
};

class QuestionBoxTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(QuestionBoxTest, ShowsItsButtonsWithTheDefaultOneAndAnswersThePressedOne) {
    const BoxCase& c = GetParam();
    Win32MessageBoxes boxes;
    SeenBox seen;
    // Has to start before Question, which returns only once the box is answered. The thread id is
    // this test's own, since the box belongs to the thread that opens it.
    std::thread helper = PressInNextBox(::GetCurrentThreadId(), c.press, seen);
    const MessageBoxes::Button answer = boxes.Question("Stop?", "Stop first?", c.buttons,
                                                       c.defaultButton);
    // Only after the join may seen be read here, as the helper has then finished writing it.
    helper.join();
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.caption, "Stop?");
    EXPECT_EQ(seen.buttons, c.expectedButtons);
    EXPECT_EQ(seen.defaultButton, c.expectedDefault);
    EXPECT_EQ(answer, c.answer);
}

INSTANTIATE_TEST_SUITE_P(Win32MessageBoxes, QuestionBoxTest, ::testing::ValuesIn(kQuestions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Win32MessageBoxes, WarningsAndErrorsHaveAnOkButtonOnly) {
    Win32MessageBoxes boxes;
    for (const bool warning : {true, false}) {
        // New for each round, because the helper appends to the button list and would otherwise
        // add to the first round's ids.
        SeenBox seen;
        std::thread helper = PressInNextBox(::GetCurrentThreadId(), IDOK, seen);
        const MessageBoxes::Button answer = warning ? boxes.Warning("No Selection", "Pick one.")
                                                    : boxes.Error("digirec", "It failed.");
        helper.join();
        ASSERT_TRUE(seen.found) << warning;
        EXPECT_EQ(seen.buttons, std::vector<int>{IDOK}) << warning;
        EXPECT_EQ(answer, MessageBoxes::Ok) << warning;
    }
}

TEST(Win32MessageBoxes, ButtonsThatNoWindowsBoxHasAreRefused) {
    Win32MessageBoxes boxes;
    // Windows offers fixed sets of buttons, and OK with Yes is not among them. No helper runs
    // here, so the refusal must come before a box opens: nobody would press a button in it.
    EXPECT_THROW(boxes.Question("?", "?", MessageBoxes::Ok | MessageBoxes::Yes, MessageBoxes::Ok),
                 std::invalid_argument);
}

}  // namespace
