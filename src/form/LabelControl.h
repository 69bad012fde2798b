#pragma once

#include <string>

//! A line of text the form writes (a report line).
class LabelControl {
public:
    virtual ~LabelControl() = default;
    virtual void SetText(const std::string& text) = 0;
    virtual std::string Text() const = 0;

protected:
    LabelControl() = default;
    LabelControl(const LabelControl&) = default;
    LabelControl& operator=(const LabelControl&) = default;
};
