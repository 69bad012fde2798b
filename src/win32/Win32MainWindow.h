#pragma once

#include <array>
#include <memory>
#include <string>

#include "form/EventPump.h"
#include "win32/DpiScale.h"
#include "win32/FontHandle.h"
#include "win32/Win32Button.h"
#include "win32/Win32Label.h"
#include "win32/Win32ListBox.h"
#include "win32/Win32MessageTarget.h"
#include "win32/Win32Timer.h"
#include "win32/WinApi.h"
#include "win32/WindowHandle.h"

class DeviceLibrary;
class MessageBoxes;
class TMainForm;

//! The Win32 face: the program's window as Windows controls, laid out as the form's window is
//! drawn, with the form behind them. Clicks, the user's board selection, the timer, the close
//! request and the workers' messages go to the form's handlers, each guarded so that an error
//! shows in a box and the message loop goes on.
//!
//! The window is created hidden; Show() shows it. Closing it (WM_CLOSE) asks the form first
//! and destroys the window only when the form agrees; its WM_DESTROY ends the message loop.
class Win32MainWindow : public EventPump {
public:
    //! The controls' ids (GetDlgItem). Clear of IDOK and IDCANCEL, which IsDialogMessageW
    //! sends for Enter and Escape.
    enum ControlId : int {
        DeviceListId = 100,
        DetectButtonId,
        StartInButtonId,
        StopButtonId,
        RepLabel0Id,  //!< RepLabel0Id + n: RepLabel<n>
        StatusListId = RepLabel0Id + 6,
    };
    //! The id of the form's timer (WM_TIMER's wParam).
    static constexpr UINT_PTR DTCTimeId = 1;

    //! Throws std::system_error when Windows refuses the window or one of its controls.
    Win32MainWindow(DeviceLibrary& library, std::string captureFile, MessageBoxes& boxes);
    ~Win32MainWindow() override;
    Win32MainWindow(const Win32MainWindow&) = delete;
    Win32MainWindow& operator=(const Win32MainWindow&) = delete;

    TMainForm& Form() { return *form_; }
    //! The window; nullptr once it has been destroyed.
    HWND Handle() const { return window_.Get(); }

    void Show(int showCommand = SW_SHOWNORMAL);
    //! Runs the message loop until WM_QUIT; returns its exit code.
    int RunMessageLoop();
    //! Handles the messages pending now, for at most DispatchBudgetMs: the form's waits call
    //! it over and over, and workers that keep posting must not keep it here.
    void DispatchPending() override;

    static constexpr ULONGLONG DispatchBudgetMs = 50;

private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    //! One message of the loop: keyboard navigation (Tab, the Alt accelerators) first.
    void Deliver(MSG& message);

    void CreateMainWindow();
    HWND CreateControl(const wchar_t* className, const wchar_t* caption, DWORD style, DWORD exStyle,
                       int id);
    void CreateControls();
    //! Gives every control the window's font at the window's density, and the lists their
    //! line height (which a new font resets).
    void ApplyFont(HFONT font);
    void ArrangeControls(int clientWidth, int clientHeight);
    void CentreOnScreen();
    void OnCommand(int id, int notification);
    void OnDpiChanged(unsigned dpi, const RECT& suggested);
    void OnActivate(bool active);
    //! A close asked for during the stop sequence, once that has ended: closes the window.
    void CloseOnceStopped();

    WindowHandle window_;  // first in, last out: the controls below live inside it
    DpiScale scale_;
    FontHandle font_;
    HWND focus_ = nullptr;         //!< The control that had the focus when the window was left
    bool closeAfterStop_ = false;  //!< Closed during the stop: close once it has ended

    // The controls as the form sees them, created in the tab order.
    std::unique_ptr<Win32ListBox> deviceList_;
    std::unique_ptr<Win32Button> detectButton_;
    std::unique_ptr<Win32Button> startInButton_;
    std::unique_ptr<Win32Button> stopButton_;
    std::array<std::unique_ptr<Win32Label>, 6> repLabels_;
    std::unique_ptr<Win32ListBox> statusList_;
    std::unique_ptr<Win32Timer> dtcTime_;

    std::unique_ptr<Win32MessageTarget> target_;
    // Last in, first out: the form detaches its port and ends any run while the window, the
    // controls and the target are still there.
    std::unique_ptr<TMainForm> form_;
};
