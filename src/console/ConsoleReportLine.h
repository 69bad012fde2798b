#pragma once

#include <string>

#include "console/ConsoleReports.h"
#include "form/LabelControl.h"

//! One report line of a run without a window: keeps its text and tells ConsoleReports.
class ConsoleReportLine : public LabelControl {
public:
    ConsoleReportLine(ConsoleReports& reports, ReportLine line) : reports_(reports), line_(line) {}

    void SetText(const std::string& text) override {
        text_ = text;
        reports_.Changed(line_, text);
    }
    std::string Text() const override { return text_; }

private:
    ConsoleReports& reports_;
    const ReportLine line_;
    std::string text_;
};
