#pragma once

#include "win32/WinApi.h"

//! A window class of this program, registered for as long as the object lives.
class WindowClass {
public:
    //! Throws std::system_error when Windows refuses the class.
    WindowClass(const wchar_t* name, WNDPROC procedure, HBRUSH background);
    ~WindowClass();
    WindowClass(const WindowClass&) = delete;
    WindowClass& operator=(const WindowClass&) = delete;

    const wchar_t* Name() const { return name_; }

private:
    const wchar_t* name_;
    HINSTANCE instance_;
};
