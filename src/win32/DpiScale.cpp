#include "win32/DpiScale.h"

#include <memory>
#include <type_traits>

namespace {

//! A function of user32 that older Windows lack, or nullptr there. Looked up rather than
//! linked, so that the program still starts on those versions.
template <typename Function>
Function* User32Function(const char* name) {
    static_assert(std::is_function_v<Function>);
    HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    if (user32 == nullptr) return nullptr;
    // Through the generic function pointer type, which converts to any other without a cast
    // between unrelated function types.
    auto* generic = reinterpret_cast<void (*)()>(::GetProcAddress(user32, name));
    return reinterpret_cast<Function*>(generic);
}

}  // namespace

DpiScale DpiScale::OfWindow(HWND window) {
    static auto* const getDpiForWindow = User32Function<UINT WINAPI(HWND)>("GetDpiForWindow");
    if (getDpiForWindow != nullptr && window != nullptr) {
        return DpiScale(getDpiForWindow(window));
    }
    const auto release = [](HDC dc) { ::ReleaseDC(nullptr, dc); };
    const std::unique_ptr<std::remove_pointer_t<HDC>, decltype(release)> screen(
        ::GetDC(nullptr), release);
    if (!screen) return DpiScale();
    return DpiScale(static_cast<unsigned>(::GetDeviceCaps(screen.get(), LOGPIXELSY)));
}

int DpiScale::operator()(int designPixels) const {
    return ::MulDiv(designPixels, static_cast<int>(dpi_), static_cast<int>(DesignDpi));
}

SIZE DpiScale::WindowSize(SIZE clientSize, DWORD style, DWORD exStyle) const {
    static auto* const adjustForDpi =
        User32Function<BOOL WINAPI(RECT*, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");
    RECT frame{0, 0, clientSize.cx, clientSize.cy};
    if (adjustForDpi != nullptr) {
        adjustForDpi(&frame, style, FALSE, exStyle, dpi_);
    } else {
        ::AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    }
    return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}
