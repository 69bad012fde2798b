/*
 * Turns the form's questions and notices into modal MessageBoxW calls, and the button pressed back
 * into the form's own value. The public methods differ in icon and buttons but share one path: the
 * button mask is looked up in a table for its MB_ flags, the box runs, and the ID it returns is
 * translated. Nothing is kept between calls.
 */
#include "win32/Win32MessageBoxes.h"

#include <array>
#include <stdexcept>

#include "platform/WideText.h"
#include "win32/WinApi.h"

namespace {

//! A set of buttons Windows offers, with the buttons in the order the box shows them (the
//! order MB_DEFBUTTON1, 2, 3 count in).
struct ButtonSet {
    unsigned buttons;
    UINT type;
    std::array<MessageBoxes::Button, 3> order;
};

constexpr std::array<ButtonSet, 4> kButtonSets{{
    {MessageBoxes::Ok, MB_OK, {MessageBoxes::Ok}},
    {MessageBoxes::Ok | MessageBoxes::Cancel, MB_OKCANCEL,
     {MessageBoxes::Ok, MessageBoxes::Cancel}},
    {MessageBoxes::Yes | MessageBoxes::No, MB_YESNO, {MessageBoxes::Yes, MessageBoxes::No}},
    {MessageBoxes::Yes | MessageBoxes::No | MessageBoxes::Cancel, MB_YESNOCANCEL,
     {MessageBoxes::Yes, MessageBoxes::No, MessageBoxes::Cancel}},
}};

// Indexed by the default button's place in ButtonSet::order.
constexpr std::array<UINT, 3> kDefaultFlags{MB_DEFBUTTON1, MB_DEFBUTTON2, MB_DEFBUTTON3};

// The mask must equal a row's exactly: Yes | No with default No takes the third row, finds No at n
// = 1 and gives MB_YESNO | MB_DEFBUTTON2.
UINT ButtonFlags(unsigned buttons, MessageBoxes::Button defaultButton) {
    for (const ButtonSet& set : kButtonSets) {
        if (set.buttons != buttons) continue;
        for (size_t n = 0; n < set.order.size(); ++n) {
            if (set.order[n] == defaultButton) return set.type | kDefaultFlags[n];
        }
        return set.type;  // no default asked for: the first button
    }
    throw std::invalid_argument("No Windows message box has these buttons.");
}

MessageBoxes::Button FromWindows(int pressed) {
    switch (pressed) {
        case IDOK:
            return MessageBoxes::Ok;
        case IDYES:
            return MessageBoxes::Yes;
        case IDNO:
            return MessageBoxes::No;
        case IDCANCEL:
            return MessageBoxes::Cancel;
        // MessageBoxW returns 0 when it fails, so a box that could not be shown comes back as
        // None.
        default:
            return MessageBoxes::None;
    }
}

MessageBoxes::Button Show(UINT icon, const std::string& caption, const std::string& text,
                          unsigned buttons, MessageBoxes::Button defaultButton) {
    const UINT flags = icon | ButtonFlags(buttons, defaultButton);
    // With no active window on this thread the owner is null and the box stands alone. The widened
    // strings are temporaries that live until the call returns.
    const int pressed = ::MessageBoxW(::GetActiveWindow(), platform::Widen(text).c_str(),
                                      platform::Widen(caption).c_str(), flags);
    return FromWindows(pressed);
}

}  // namespace

MessageBoxes::Button Win32MessageBoxes::Question(const std::string& caption,
                                                 const std::string& text, unsigned buttons,
                                                 Button defaultButton) {
    return Show(MB_ICONQUESTION, caption, text, buttons, defaultButton);
}

MessageBoxes::Button Win32MessageBoxes::Warning(const std::string& caption,
                                                const std::string& text) {
    return Show(MB_ICONWARNING, caption, text, Ok, Ok);
}

MessageBoxes::Button Win32MessageBoxes::Error(const std::string& caption,
                                              const std::string& text) {
    return Show(MB_ICONERROR, caption, text, Ok, Ok);
}
