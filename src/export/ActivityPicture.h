#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/ActivityColumns.h"

//! A capture at a glance, as pixels: one row per channel, time across. Each pixel column is a
//! stretch of the capture: shaded from light (always low) to dark blue (always high) by the
//! share of its samples that were high, an orange mark above where the line toggled in it,
//! red where a gap (failed frames) lies in it. Below, a time axis labelled at the capture's
//! clock (in samples for an external clock); above, a title.
class ActivityPicture {
public:
    //! What the picture shows besides the columns.
    struct Frame {
        std::string title;
        std::vector<int> channels;  //!< Rows, top to bottom
        double sampleRateHz = 0;    //!< 0: an external clock, the axis counts samples
        uint64_t firstTick = 0;     //!< The time step of the first column, from the capture's start
    };

    //! The width the columns get in a picture width pixels wide.
    static int PlotWidth(int width);

    //! Draws the picture, width pixels wide (at least MinimumWidth).
    ActivityPicture(const ActivityColumns& columns, const Frame& frame, int width);

    static constexpr int MinimumWidth = 200;

    int Width() const { return width_; }
    int Height() const { return height_; }
    //! Three bytes a pixel, red, green, blue, rows from the top.
    const std::vector<uint8_t>& Rgb() const { return rgb_; }

    struct Colour {
        uint8_t red, green, blue;
    };

private:
    void Fill(int left, int top, int width, int height, Colour colour);
    void Text(const std::string& text, int left, int top, Colour colour);
    void Rows(const ActivityColumns& columns, const Frame& frame);
    void Axis(const ActivityColumns& columns, const Frame& frame);

    int width_;
    int height_;
    std::vector<uint8_t> rgb_;
};
