#pragma once

//! The window's layout, in pixels at 96 dpi, kept once for every face that draws a window:
//! four columns side by side (the boards with the Redetect button above them, the run buttons,
//! the six report lines, and the log taking what the others leave), every column following
//! the window's height.
struct FormLayout {
    static constexpr int ClientWidth = 790;
    static constexpr int ClientHeight = 339;
    static constexpr int BoardColumnWidth = 193;
    static constexpr int DetectButtonLeft = 60;
    static constexpr int DetectButtonWidth = 73;
    static constexpr int DetectBarHeight = 25;
    static constexpr int ButtonColumnLeft = 193;
    static constexpr int ButtonColumnWidth = 97;
    static constexpr int RunButtonHeight = 24;
    static constexpr int ReportColumnLeft = 290;
    static constexpr int ReportColumnWidth = 257;
    static constexpr int ReportLineHeight = 17;
    static constexpr int StatusListLeft = 547;
    static constexpr int ListLineHeight = 13;
};
