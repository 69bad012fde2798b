#pragma once

#include "win32/WinApi.h"

//! Owns a top-level window: destroys it, and with it its child controls, when it goes.
//! A window may also destroy itself (the user closed it); its procedure then calls Release()
//! from WM_NCDESTROY so that the handle, which Windows may hand out again, is never used.
class WindowHandle {
public:
    WindowHandle() = default;
    explicit WindowHandle(HWND window) : window_(window) {}
    ~WindowHandle();
    WindowHandle(WindowHandle&& other) noexcept;
    WindowHandle& operator=(WindowHandle&& other) noexcept;
    WindowHandle(const WindowHandle&) = delete;
    WindowHandle& operator=(const WindowHandle&) = delete;

    //! The window; nullptr when there is none (never created, or destroyed).
    HWND Get() const { return window_; }
    //! Forgets the window without destroying it.
    void Release() { window_ = nullptr; }

private:
    HWND window_ = nullptr;
};
