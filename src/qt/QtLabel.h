#pragma once

#include "form/LabelControl.h"

class QLabel;

//! A QLabel as one of the form's report lines.
class QtLabel : public LabelControl {
public:
    explicit QtLabel(QLabel& label) : label_(label) {}
    void SetText(const std::string& text) override;
    std::string Text() const override;

private:
    QLabel& label_;
};
