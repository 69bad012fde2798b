#include "win32/Win32ListBox.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "platform/WideText.h"
#include "win32/WindowText.h"

namespace {

//! The room a list box leaves on either side of a line's text, in pixels.
constexpr int kTextMargin = 3;

}  // namespace

void Win32ListBox::Clear() {
    ::SendMessageW(list_, LB_RESETCONTENT, 0, 0);
    SetWidest(0);
}

int Win32ListBox::Add(const std::string& text) {
    // The list is unsorted: the line goes last, and its index comes back.
    const std::wstring wide = platform::Widen(text);
    const LRESULT index =
        ::SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    if (index == LB_ERR || index == LB_ERRSPACE) {
        throw std::runtime_error("The list has no room for another line.");
    }
    SetWidest(std::max(widest_, LineWidth(wide)));
    return static_cast<int>(index);
}

void Win32ListBox::FitWidthToLines() {
    int widest = 0;
    for (int line = 0; line < Count(); ++line) {
        widest = std::max(widest, LineWidth(platform::Widen(Line(line))));
    }
    SetWidest(widest);
}

int Win32ListBox::LineWidth(const std::wstring& text) const {
    const auto release = [list = list_](HDC dc) { ::ReleaseDC(list, dc); };
    const std::unique_ptr<std::remove_pointer_t<HDC>, decltype(release)> dc(::GetDC(list_),
                                                                            release);
    if (!dc) return widest_;  // not measured: the width stays as it is
    // The list draws in the font it was given (WM_SETFONT); none: the system's.
    auto* font = reinterpret_cast<HFONT>(::SendMessageW(list_, WM_GETFONT, 0, 0));
    HGDIOBJ previous = font != nullptr ? ::SelectObject(dc.get(), font) : nullptr;
    SIZE size{};
    ::GetTextExtentPoint32W(dc.get(), text.c_str(), static_cast<int>(text.size()), &size);
    if (previous != nullptr) ::SelectObject(dc.get(), previous);
    return size.cx + 2 * kTextMargin;
}

void Win32ListBox::SetWidest(int width) {
    widest_ = width;
    ::SendMessageW(list_, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest_), 0);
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
