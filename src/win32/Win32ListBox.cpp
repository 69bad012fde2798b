#include "win32/Win32ListBox.h"

#include <stdexcept>
#include <string>

#include "platform/WideText.h"
#include "win32/WindowText.h"

void Win32ListBox::Clear() {
    ::SendMessageW(list_, LB_RESETCONTENT, 0, 0);
}

int Win32ListBox::Add(const std::string& text) {
    // The list is unsorted: the line goes last, and its index comes back.
    const std::wstring wide = platform::Widen(text);
    const LRESULT index =
        ::SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    if (index == LB_ERR || index == LB_ERRSPACE) {
        throw std::runtime_error("The list has no room for another line.");
    }
    return static_cast<int>(index);
}

void Win32ListBox::Select(int index) {
    // Scrolls the line into view, too; -1 takes the selection away.
    ::SendMessageW(list_, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

int Win32ListBox::Selected() const {
    const LRESULT index = ::SendMessageW(list_, LB_GETCURSEL, 0, 0);
    return index == LB_ERR ? -1 : static_cast<int>(index);
}

std::string Win32ListBox::Line(int index) const {
    const LRESULT length = ::SendMessageW(list_, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == LB_ERR || length < 0) return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT copied = ::SendMessageW(list_, LB_GETTEXT, static_cast<WPARAM>(index),
                                          reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied == LB_ERR || copied < 0 ? 0 : static_cast<size_t>(copied));
    return Narrow(text);
}

int Win32ListBox::Count() const {
    const LRESULT count = ::SendMessageW(list_, LB_GETCOUNT, 0, 0);
    return count == LB_ERR ? 0 : static_cast<int>(count);
}

void Win32ListBox::SetEnabled(bool enabled) {
    ::EnableWindow(list_, enabled ? TRUE : FALSE);
}

bool Win32ListBox::Enabled() const {
    return ::IsWindowEnabled(list_) != FALSE;
}
