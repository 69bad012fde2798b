#pragma once

#include "form/ButtonControl.h"
#include "win32/WinApi.h"

//! A BUTTON control as the form's button. Its clicks reach the form through the parent
//! window's WM_COMMAND. The control belongs to its parent window, which destroys it.
class Win32Button : public ButtonControl {
public:
    explicit Win32Button(HWND button) : button_(button) {}

    void SetEnabled(bool enabled) override;
    bool Enabled() const override;
    void SetVisible(bool visible) override;
    bool Visible() const override;

    HWND Handle() const { return button_; }

private:
    HWND button_;
};
