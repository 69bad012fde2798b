#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "form/ListBoxControl.h"

//! A list box without a screen: it keeps its lines, and when given a stream prints each line
//! added there too (the log's lines on standard output).
class ConsoleListBox : public ListBoxControl {
public:
    //! Prints a line to a stream.
    using Printer = std::function<void(std::FILE*, const std::string&)>;

    //! printer: how the echo is printed, when not line by line as it comes.
    explicit ConsoleListBox(std::FILE* echo = nullptr, Printer printer = {})
        : echo_(echo), printer_(std::move(printer)) {}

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
    Printer printer_;
    std::vector<std::string> lines_;
    int selected_ = -1;
    bool enabled_ = true;
};
