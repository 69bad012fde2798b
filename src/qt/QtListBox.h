/*
 * Lets the form fill, read and select the lines of a ListBox widget through the ListBoxControl
 * interface. The widget is held by reference and not owned, so it must outlive this object.
 */
#pragma once

#include "form/ListBoxControl.h"

class ListBox;

//! A ListBox widget as the form's list box.
class QtListBox : public ListBoxControl {
public:
    explicit QtListBox(ListBox& list) : list_(list) {}

    void Clear() override;
    int Add(const std::string& text) override;
    void Select(int index) override;
    int Selected() const override;
    std::string Line(int index) const override;
    int Count() const override;
    void SetEnabled(bool enabled) override;
    bool Enabled() const override;

private:
    ListBox& list_;
};
