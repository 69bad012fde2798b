#include "win32/Win32MainWindow.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "capture/Messages.h"
#include "form/FormLayout.h"
#include "form/TMainForm.h"
#include "win32/WindowClass.h"
#include "win32/WindowFont.h"

namespace {

// The layout's figures (FormLayout) are scaled to the window's density where they are used.

constexpr const wchar_t* kClassName = L"DigirecMainWindow";
// A sizeable window with the system menu and both boxes; children are left out of the
// window's own painting, so resizing does not flicker.
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kWindowExStyle = 0;
// Unsorted, so that lines keep the order they were added in; the user's selection notifies
// the window; the list ends where the window ends, not at the last whole line.
constexpr DWORD kListStyle =
    WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
// The log also scrolls sideways: no line of it is cut off at the window's edge.
constexpr DWORD kLogStyle = kListStyle | WS_HSCROLL;
constexpr DWORD kButtonStyle = WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON;
// A report line is one line of text, right-aligned, centred in its height; an & in it is text.
constexpr DWORD kLabelStyle = WS_CHILD | WS_VISIBLE | SS_RIGHT | SS_CENTERIMAGE | SS_NOPREFIX;

void Place(HWND control, int left, int top, int width, int height) {
    ::SetWindowPos(control, nullptr, left, top, std::max(0, width), std::max(0, height),
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

[[noreturn]] void ThrowLastError(const char* function) {
    throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(), function);
}

}  // namespace

Win32MainWindow::Win32MainWindow(DeviceLibrary& library, std::string captureFile,
                                 MessageBoxes& boxes) {
    try {
        CreateMainWindow();
        scale_ = DpiScale::OfWindow(Handle());
        font_ = MakeWindowFont(scale_);
        CreateControls();
        ApplyFont(font_.Get());
        dtcTime_ = std::make_unique<Win32Timer>(Handle(), DTCTimeId);
        target_ = std::make_unique<Win32MessageTarget>(Handle());
        std::array<LabelControl*, 6> labels{};
        for (size_t n = 0; n < labels.size(); ++n) labels[n] = repLabels_[n].get();
        form_ = std::make_unique<TMainForm>(
            library, std::move(captureFile),
            FormControls{*detectButton_, *deviceList_, *startInButton_, *stopButton_, labels,
                         *statusList_, *dtcTime_, boxes, *this, *target_});
        CentreOnScreen();
    } catch (...) {
        // The window goes while every member it may reach from its procedure still exists.
        form_.reset();
        window_ = WindowHandle();
        throw;
    }
}

Win32MainWindow::~Win32MainWindow() {
    // The form goes first: it stops the workers' posts and ends any run while the window and
    // its controls are still there. Then the window, while the members its procedure reaches
    // on the way out still exist.
    form_.reset();
    window_ = WindowHandle();
}

void Win32MainWindow::CreateMainWindow() {
    static const WindowClass windowClass(kClassName, &WindowProcedure,
                                         ::GetSysColorBrush(COLOR_BTNFACE));
    // Created hidden and empty; the size follows once the window's density is known. The
    // procedure takes ownership of the handle at WM_NCCREATE.
    HWND window = ::CreateWindowExW(kWindowExStyle, windowClass.Name(), L"", kWindowStyle,
                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                    nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
    if (window == nullptr) ThrowLastError("CreateWindowExW");
}

HWND Win32MainWindow::CreateControl(const wchar_t* className, const wchar_t* caption, DWORD style,
                                    DWORD exStyle, int id) {
    HWND control = ::CreateWindowExW(exStyle, className, caption, style, 0, 0, 0, 0, Handle(),
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                     ::GetModuleHandleW(nullptr), nullptr);
    if (control == nullptr) ThrowLastError("CreateWindowExW");
    return control;
}

void Win32MainWindow::CreateControls() {
    // Created in the tab order: Tab follows the order of the window's children, and the report
    // lines in between are no tab stops.
    deviceList_ = std::make_unique<Win32ListBox>(
        CreateControl(L"LISTBOX", L"", kListStyle, WS_EX_CLIENTEDGE, DeviceListId));
    detectButton_ = std::make_unique<Win32Button>(
        CreateControl(L"BUTTON", L"Re&detect", kButtonStyle | WS_VISIBLE, 0, DetectButtonId));
    // Start shows once the start-up has found no board, or a run has ended; Stop only enables
    // during a run and stays hidden, the close question and the board's end taking its place.
    startInButton_ = std::make_unique<Win32Button>(
        CreateControl(L"BUTTON", L"&Start", kButtonStyle, 0, StartInButtonId));
    stopButton_ = std::make_unique<Win32Button>(
        CreateControl(L"BUTTON", L"S&top", kButtonStyle | WS_DISABLED, 0, StopButtonId));
    for (size_t n = 0; n < repLabels_.size(); ++n) {
        repLabels_[n] = std::make_unique<Win32Label>(
            CreateControl(L"STATIC", L"", kLabelStyle, 0, RepLabel0Id + static_cast<int>(n)));
    }
    statusList_ = std::make_unique<Win32ListBox>(
        CreateControl(L"LISTBOX", L"", kLogStyle, WS_EX_CLIENTEDGE, StatusListId));
}

namespace {

//! EnumChildWindows' callback: CALLBACK (__stdcall on 32-bit Windows), which no lambda is.
BOOL CALLBACK SetFontOfChild(HWND control, LPARAM font) {
    ::SendMessageW(control, WM_SETFONT, static_cast<WPARAM>(font), TRUE);
    return TRUE;
}

}  // namespace

void Win32MainWindow::ApplyFont(HFONT font) {
    ::EnumChildWindows(Handle(), SetFontOfChild, reinterpret_cast<LPARAM>(font));
    // After the font: a new font sets the lists' line height anew from its own.
    const int lineHeight = scale_(FormLayout::ListLineHeight);
    for (Win32ListBox* list : {deviceList_.get(), statusList_.get()}) {
        ::SendMessageW(list->Handle(), LB_SETITEMHEIGHT, 0, MAKELPARAM(lineHeight, 0));
        list->FitWidthToLines();  // the lines' widths in the new font
    }
}

void Win32MainWindow::ArrangeControls(int clientWidth, int clientHeight) {
    if (!statusList_) return;  // the first WM_SIZE comes before the controls exist
    const DpiScale& s = scale_;
    const int detectBar = s(FormLayout::DetectBarHeight);
    Place(deviceList_->Handle(), 0, detectBar, s(FormLayout::BoardColumnWidth),
          clientHeight - detectBar);
    Place(detectButton_->Handle(), s(FormLayout::DetectButtonLeft), 0,
          s(FormLayout::DetectButtonWidth), detectBar);
    Place(startInButton_->Handle(), s(FormLayout::ButtonColumnLeft), 0,
          s(FormLayout::ButtonColumnWidth), s(FormLayout::RunButtonHeight));
    Place(stopButton_->Handle(), s(FormLayout::ButtonColumnLeft), s(FormLayout::RunButtonHeight),
          s(FormLayout::ButtonColumnWidth), s(FormLayout::RunButtonHeight));
    for (size_t n = 0; n < repLabels_.size(); ++n) {
        const int top = s(FormLayout::ReportLineHeight * static_cast<int>(n));
        Place(repLabels_[n]->Handle(), s(FormLayout::ReportColumnLeft), top,
              s(FormLayout::ReportColumnWidth),
              s(FormLayout::ReportLineHeight * static_cast<int>(n + 1)) - top);
    }
    const int statusLeft = s(FormLayout::StatusListLeft);
    Place(statusList_->Handle(), statusLeft, 0, clientWidth - statusLeft, clientHeight);
}

void Win32MainWindow::CentreOnScreen() {
    const SIZE outer =
        scale_.WindowSize({scale_(FormLayout::ClientWidth), scale_(FormLayout::ClientHeight)},
                          kWindowStyle, kWindowExStyle);
    // On the screen the window was created on, within what the taskbar leaves free.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    RECT work{0, 0, outer.cx, outer.cy};
    if (::GetMonitorInfoW(::MonitorFromWindow(Handle(), MONITOR_DEFAULTTOPRIMARY), &monitor)) {
        work = monitor.rcWork;
    }
    const int left = work.left + (work.right - work.left - outer.cx) / 2;
    const int top = work.top + (work.bottom - work.top - outer.cy) / 2;
    ::SetWindowPos(Handle(), nullptr, left, top, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32MainWindow::Show(int showCommand) {
    ::ShowWindow(Handle(), showCommand);
    ::UpdateWindow(Handle());
}

int Win32MainWindow::RunMessageLoop() {
    MSG message{};
    // GetMessageW gives -1 only for a bad window filter, which a loop over all windows has not.
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) Deliver(message);
    return static_cast<int>(message.wParam);
}

void Win32MainWindow::DispatchPending() {
    const ULONGLONG until = ::GetTickCount64() + DispatchBudgetMs;
    MSG message{};
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Not ours to act on: put it back for the loop that waits for it, and leave.
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        Deliver(message);
        if (::GetTickCount64() >= until) return;
    }
}

void Win32MainWindow::Deliver(MSG& message) {
    // IsDialogMessageW gives the window a dialog's keyboard: Tab and Shift+Tab between the tab
    // stops, Alt with a caption's underlined letter to press its button. It dispatches what
    // it takes.
    HWND window = Handle();
    if (window != nullptr && ::IsDialogMessageW(window, &message)) return;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
}

LRESULT CALLBACK Win32MainWindow::WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                                  LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<Win32MainWindow*>(
            reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->window_ = WindowHandle(window);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Win32MainWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // The window's last message: from here on its handle is nobody's, and the workers'
        // posts must not go to it.
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        if (self->target_) self->target_->Detach();
        self->window_.Release();
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    const LRESULT result = self->HandleMessage(message, wParam, lParam);
    // The stop sequence runs inside one of the handlers; the outermost one has seen it end.
    self->CloseOnceStopped();
    return result;
}

LRESULT Win32MainWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = Handle();
    if (IsFormMessage(message)) {
        if (form_) {
            form_->Guarded([&] {
                form_->DispatchMessage(message, static_cast<uint32_t>(wParam),
                                       static_cast<uint32_t>(lParam));
            });
        }
        return 0;
    }
    switch (message) {
        case WM_COMMAND:
            if (lParam != 0) OnCommand(LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_TIMER:
            // A tick may still be queued when the timer stops; it is not the run's any more.
            if (wParam == DTCTimeId && form_ && dtcTime_->Active()) {
                form_->Guarded([this] { form_->DTCTimeTimer(); });
            }
            return 0;
        case UM_TERMINATE:
            if (form_) form_->Guarded([this] { form_->TerminationRequested(); });
            // The run is saved (or its stop is under way), so the close asks nothing.
            ::PostMessageW(window, WM_CLOSE, 0, 0);
            return 0;
        case WM_SIZE:
            ArrangeControls(LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_DPICHANGED:
            OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
            return 0;
        case WM_ACTIVATE:
            OnActivate(LOWORD(wParam) != WA_INACTIVE);
            break;
        case WM_SETFOCUS:
            // The window itself has no use for the keyboard: on to the control that had it.
            if (focus_ != nullptr && ::IsChild(window, focus_) && ::IsWindowEnabled(focus_) &&
                ::IsWindowVisible(focus_)) {
                ::SetFocus(focus_);
            } else if (HWND first = ::GetNextDlgTabItem(window, nullptr, FALSE)) {
                ::SetFocus(first);
            }
            return 0;
        case WM_CLOSE: {
            if (form_ && form_->Stopping()) {
                // The window stays and shows the stop through to "Stopped.", then closes.
                closeAfterStop_ = true;
                return 0;
            }
            bool canClose = form_ == nullptr;
            // A query that failed keeps the window, and the run, going.
            if (form_) form_->Guarded([&] { canClose = form_->FormCloseQuery(); });
            if (canClose) ::DestroyWindow(window);
            return 0;
        }
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

void Win32MainWindow::CloseOnceStopped() {
    if (!closeAfterStop_ || !form_ || form_->Stopping() || Handle() == nullptr) return;
    closeAfterStop_ = false;
    ::PostMessageW(Handle(), WM_CLOSE, 0, 0);
}

void Win32MainWindow::OnActivate(bool active) {
    // Leaving the window: note the control with the focus, to give it back on return.
    if (!active) {
        HWND focus = ::GetFocus();
        if (focus != nullptr && ::IsChild(Handle(), focus)) focus_ = focus;
    }
}

void Win32MainWindow::OnCommand(int id, int notification) {
    if (!form_) return;
    TMainForm& form = *form_;
    const auto run = [&form](void (TMainForm::*handler)()) {
        form.Guarded([&form, handler] { (form.*handler)(); });
    };
    switch (id) {
        case DetectButtonId:
            if (notification == BN_CLICKED) run(&TMainForm::DetectButtonClick);
            break;
        case StartInButtonId:
            if (notification == BN_CLICKED) run(&TMainForm::StartButtonClick);
            break;
        case StopButtonId:
            if (notification == BN_CLICKED) run(&TMainForm::StopButtonClick);
            break;
        case DeviceListId:
            // Only the user's selection notifies; the form's own (LB_SETCURSEL) does not.
            if (notification == LBN_SELCHANGE) run(&TMainForm::DeviceListClick);
            break;
        default:
            break;
    }
}

void Win32MainWindow::OnDpiChanged(unsigned dpi, const RECT& suggested) {
    // Moved to a screen of another density: the font and the layout follow, and the window
    // takes the size Windows suggests for it there.
    scale_ = DpiScale(dpi);
    FontHandle font = MakeWindowFont(scale_);
    ApplyFont(font.Get());
    font_ = std::move(font);  // the old font goes only once no control shows it
    ::SetWindowPos(Handle(), nullptr, suggested.left, suggested.top,
                   suggested.right - suggested.left, suggested.bottom - suggested.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}
