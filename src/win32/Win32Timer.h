#pragma once

#include "form/TimerControl.h"
#include "win32/WinApi.h"

//! A window timer (SetTimer) as the form's timer: while it runs, the window gets WM_TIMER with
//! the timer's id every TimerControl::IntervalMs and calls the form's handler. Killed when the
//! object goes, so no tick outlives it.
class Win32Timer : public TimerControl {
public:
    Win32Timer(HWND window, UINT_PTR id) : window_(window), id_(id) {}
    ~Win32Timer() override;
    Win32Timer(const Win32Timer&) = delete;
    Win32Timer& operator=(const Win32Timer&) = delete;

    //! Throws std::system_error when Windows has no timer to give.
    void Start() override;
    void Stop() override;
    bool Active() const override { return active_; }

    UINT_PTR Id() const { return id_; }

private:
    HWND window_;
    UINT_PTR id_;
    bool active_ = false;
};
