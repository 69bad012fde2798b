/*
 * Posts run under the mutex that Detach() takes, so none can use the handle after it returns.
 */
#include "win32/Win32MessageTarget.h"

void Win32MessageTarget::Post(uint32_t message, uint32_t wParam, uint32_t lParam) {
    std::lock_guard lock(mutex_);
    if (window_ == nullptr) return;
    ::PostMessageW(window_, message, wParam, lParam);
}

void Win32MessageTarget::Detach() {
    std::lock_guard lock(mutex_);
    window_ = nullptr;
}
