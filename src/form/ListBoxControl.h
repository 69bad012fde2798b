#pragma once

#include <string>

//! A list of text lines as the form uses one (the board list, the log). Selecting a line by
//! program never runs the form's handler for the user's selection.
class ListBoxControl {
public:
    virtual ~ListBoxControl() = default;

    virtual void Clear() = 0;
    //! Appends a line; returns its index.
    virtual int Add(const std::string& text) = 0;
    //! Selects line index and brings it into view; -1 selects none.
    virtual void Select(int index) = 0;
    //! The selected line; -1 when none is.
    virtual int Selected() const = 0;
    virtual std::string Line(int index) const = 0;
    virtual int Count() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool Enabled() const = 0;

protected:
    ListBoxControl() = default;
    ListBoxControl(const ListBoxControl&) = default;
    ListBoxControl& operator=(const ListBoxControl&) = default;
};
