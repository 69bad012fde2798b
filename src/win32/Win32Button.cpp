#include "win32/Win32Button.h"

void Win32Button::SetEnabled(bool enabled) {
    ::EnableWindow(button_, enabled ? TRUE : FALSE);
}

bool Win32Button::Enabled() const {
    return ::IsWindowEnabled(button_) != FALSE;
}

void Win32Button::SetVisible(bool visible) {
    ::ShowWindow(button_, visible ? SW_SHOWNA : SW_HIDE);
}

// Whether the program made it visible, whether or not its window is shown yet: the start-up
// asks before the window first appears, when IsWindowVisible would say no for every control.
bool Win32Button::Visible() const {
    return (::GetWindowLongPtrW(button_, GWL_STYLE) & WS_VISIBLE) != 0;
}
