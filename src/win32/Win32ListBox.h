#pragma once

#include "form/ListBoxControl.h"
#include "win32/WinApi.h"

//! A LISTBOX control as the form's list. Selecting by program (LB_SETCURSEL) sends no
//! LBN_SELCHANGE, so only the user's selection reaches the form's handler, through the parent
//! window's WM_COMMAND. The control belongs to its parent window, which destroys it.
//!
//! A list box scrolls sideways (WS_HSCROLL) only as far as it is told its widest line is: the
//! list measures each line it adds in its font and keeps that width up to date, so that a
//! long line, such as the reason a start failed, can be read to its end.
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
    //! Measures every line again in the list's font: after the font has changed.
    void FitWidthToLines();

private:
    //! The width of text in the list's font, with the margin the list leaves around it.
    int LineWidth(const std::wstring& text) const;
    void SetWidest(int width);

    HWND list_;
    int widest_ = 0;  //!< The widest line's width, as far as the list scrolls sideways
};
