#pragma once

#include "form/ListBoxControl.h"
#include "win32/WinApi.h"

//! A LISTBOX control as the form's list. Selecting by program (LB_SETCURSEL) sends no
//! LBN_SELCHANGE, so only the user's selection reaches the form's handler, through the parent
//! window's WM_COMMAND. The control belongs to its parent window, which destroys it.
class Win32ListBox : public ListBoxControl {
public:
    explicit Win32ListBox(HWND list) : list_(list) {}

    void Clear() override;
    int Add(const std::string& text) override;
    void Select(int index) override;
    int Selected() const override;
    std::string Line(int index) const override;
    int Count() const override;
    void SetEnabled(bool enabled) override;
    bool Enabled() const override;

    HWND Handle() const { return list_; }

private:
    HWND list_;
};
