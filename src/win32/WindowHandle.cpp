/*
 * Hands a window from one handle to another by emptying the source, so that the source's
 * destructor leaves the window alone.
 */
#include "win32/WindowHandle.h"

#include <utility>

WindowHandle::~WindowHandle() {
    if (window_ != nullptr) ::DestroyWindow(window_);
}

WindowHandle::WindowHandle(WindowHandle&& other) noexcept
    : window_(std::exchange(other.window_, nullptr)) {}

WindowHandle& WindowHandle::operator=(WindowHandle&& other) noexcept {
    // Without this check, moving a handle onto itself would destroy its window.
    if (this != &other) {
        if (window_ != nullptr) ::DestroyWindow(window_);
        window_ = std::exchange(other.window_, nullptr);
    }
    return *this;
}
