#include "win32/Win32Timer.h"

#include <system_error>

Win32Timer::~Win32Timer() {
    Stop();
}

void Win32Timer::Start() {
    // Setting a running timer again restarts its interval, as a stopped and started one would.
    if (::SetTimer(window_, id_, IntervalMs, nullptr) == 0) {
        throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                                "SetTimer");
    }
    active_ = true;
}

void Win32Timer::Stop() {
    if (!active_) return;
    // A WM_TIMER already queued may still arrive; the window drops ticks of a stopped timer.
    ::KillTimer(window_, id_);
    active_ = false;
}
