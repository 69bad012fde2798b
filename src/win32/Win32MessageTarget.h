#pragma once

#include <mutex>

#include "platform/MessageTarget.h"
#include "win32/WinApi.h"

//! Carries the workers' posts to the window as window messages of the same number and
//! parameters (PostMessageW); the window's procedure hands each to the form. Post() may be
//! called from any thread.
//!
//! The window can be gone before the form detaches its port: the user closes it, and the form
//! lives on until the face returns. Detach() (from WM_NCDESTROY) makes later posts go nowhere,
//! rather than to a dead handle that Windows may meanwhile have given to another window.
class Win32MessageTarget : public platform::MessageTarget {
public:
    explicit Win32MessageTarget(HWND window) : window_(window) {}

    //! Dropped once detached, or when the window's queue is full (Windows then refuses it).
    void Post(uint32_t message, uint32_t wParam, uint32_t lParam) override;
    void Detach();

private:
    std::mutex mutex_;  //!< Protects window_; keeps it from going while a post is under way
    HWND window_;
};
