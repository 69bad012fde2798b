#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "form/ListBoxControl.h"

//! A list box without a screen: it keeps its lines, and when given a stream prints each line
//! added there too (the log's lines on standard output).
class ConsoleListBox : public ListBoxControl {
public:
    explicit ConsoleListBox(std::FILE* echo = nullptr) : echo_(echo) {}

    void Clear() override;
    int Add(const std::string& text) override;
    void Select(int index) override { selected_ = index; }
    int Selected() const override { return selected_; }
    std::string Line(int index) const override;
    int Count() const override { return static_cast<int>(lines_.size()); }
    void SetEnabled(bool enabled) override { enabled_ = enabled; }
    bool Enabled() const override { return enabled_; }

private:
    std::FILE* echo_;
    std::vector<std::string> lines_;
    int selected_ = -1;
    bool enabled_ = true;
};
