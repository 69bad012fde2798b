#pragma once

#include "form/LabelControl.h"
#include "win32/WinApi.h"

//! A STATIC control as a report line. The control belongs to its parent window, which
//! destroys it.
class Win32Label : public LabelControl {
public:
    explicit Win32Label(HWND label) : label_(label) {}

    void SetText(const std::string& text) override;
    std::string Text() const override;

    HWND Handle() const { return label_; }

private:
    HWND label_;
};
