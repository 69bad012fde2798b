/*
 * Paints a capture's activity columns into an RGB buffer in memory. The constructor does all the
 * work: it sizes a white buffer from the width and the number of channels, then lays down title,
 * key, axis and rows, later layers covering earlier ones. Whatever is drawn, text included, ends
 * in Fill, which clips to the buffer, so the callers need not check the edges. Rows and axis both
 * take their width from PlotWidth, which keeps a time at the same x in both.
 */
#include "export/ActivityPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "export/BitmapFont.h"

namespace {

constexpr int kScale = 2;  //!< Font dots per pixel: legible at the picture's own size
constexpr int kCharHeight = BitmapFont::GlyphHeight * kScale;
constexpr int kLeft = 4 * BitmapFont::Advance * kScale + 8;  //!< Room for "D15 "
constexpr int kRight = 24;
constexpr int kTop = 2 * kCharHeight + 24;  //!< The title and the key
constexpr int kRowHeight = 22;
// The mark takes 4 of these 30 pixels and the row 22; the last 4 stay free, and the grid shows
// there.
constexpr int kRowPitch = 30;
constexpr int kMarkHeight = 4;  //!< The toggle mark above a row
constexpr int kAxisHeight = 12 + 2 * kCharHeight + 16;

using Rgb = ActivityPicture::Colour;

constexpr Rgb kLow{236, 240, 246};
constexpr Rgb kHigh{22, 64, 150};
constexpr Rgb kToggle{240, 130, 0};
constexpr Rgb kGap{210, 30, 30};
constexpr Rgb kInk{20, 20, 20};
constexpr Rgb kGrid{200, 200, 200};

// share must lie in 0 (from) to 1 (to), or the result may not fit a byte. Half way between the
// reds of kLow and kHigh, 236 + (22 - 236) * 0.5 gives 129.
uint8_t Blend(uint8_t from, uint8_t to, double share) {
    return static_cast<uint8_t>(std::lround(from + (to - from) * share));
}

//! The step between labelled times: 1, 2 or 5 times a power of ten, for about count labels
//! over span.
double Step(double span, int count) {
    // For span 3 and count 4, rough is 0.75 and power 0.1; 0.1, 0.2 and 0.5 fall short, so the
    // step becomes 10 * 0.1 = 1. span must be above 0 for the logarithm.
    const double rough = span / std::max(count, 1);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double factor : {1.0, 2.0, 5.0})
        if (factor * power >= rough) return factor * power;
    return 10 * power;
}

//! A time (or a count of samples, unit "") as a label: "250 ms", "1.5 s", "20M".
std::string Label(double value, bool seconds) {
    struct Unit {
        double size;
        const char* name;
    };
    static constexpr Unit kTimes[] = {{1, " s"}, {1e-3, " ms"}, {1e-6, " us"}, {1e-9, " ns"}};
    // Largest first, since the first unit that fits is taken. Both tables need the same length, or
    // the loop's choice between them does not compile.
    static constexpr Unit kCounts[] = {{1e9, "G"}, {1e6, "M"}, {1e3, "k"}, {1, ""}};
    char text[48];
    if (value == 0) return seconds ? "0 s" : "0";
    for (const Unit& unit : seconds ? kTimes : kCounts) {
        // The slack is for times summed up step by step: 0.99999999 becomes "1 s", not "1000 ms".
        // The smallest unit takes whatever is left.
        if (std::fabs(value) >= unit.size * 0.9999 || unit.size == (seconds ? 1e-9 : 1)) {
            std::snprintf(text, sizeof text, "%.4g%s", value / unit.size, unit.name);
            return text;
        }
    }
    return "?";
}

}  // namespace

// Raises width to the minimum just as the constructor does, so that columns can be sized before
// the picture exists: at 200, 200 - 56 - 24 leaves 120.
int ActivityPicture::PlotWidth(int width) {
    return std::max(width, MinimumWidth) - kLeft - kRight;
}

// Sixteen channels give a height of 52 + 16 * 30 + 56 = 588. rgb_ is sized from width_ and
// height_, so both must stay declared before it.
ActivityPicture::ActivityPicture(const ActivityColumns& columns, const Frame& frame, int width)
    : width_(std::max(width, MinimumWidth)),
      height_(kTop + static_cast<int>(frame.channels.size()) * kRowPitch + kAxisHeight),
      rgb_(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 3, 255) {
    Text(frame.title, kLeft, 8, kInk);
    const int keyTop = 8 + kCharHeight + 8;
    int x = kLeft;
    // Each call moves x past its swatch, its text and three characters of space, so the order of
    // the calls is the order in the picture.
    const auto key = [&](Colour colour, const std::string& text) {
        Fill(x, keyTop + 2, kCharHeight - 4, kCharHeight - 4, colour);
        x += kCharHeight + 2;
        Text(text, x, keyTop, kInk);
        x += BitmapFont::Width(text, kScale) + 3 * BitmapFont::Advance * kScale;
    };
    key(kLow, "low");
    key(kHigh, "high (shade: share of time high)");
    key(kToggle, "toggles");
    key(kGap, "gap (failed frames, segments not kept)");
    // The axis's grid first: the rows cover it but for the space between them.
    Axis(columns, frame);
    Rows(columns, frame);
}

void ActivityPicture::Fill(int left, int top, int width, int height, Colour colour) {
    for (int y = std::max(top, 0); y < std::min(top + height, height_); ++y) {
        for (int x = std::max(left, 0); x < std::min(left + width, width_); ++x) {
            uint8_t* pixel = &rgb_[(static_cast<size_t>(y) * static_cast<size_t>(width_) +
                                    static_cast<size_t>(x)) *
                                   3];
            pixel[0] = colour.red;
            pixel[1] = colour.green;
            pixel[2] = colour.blue;
        }
    }
}

void ActivityPicture::Text(const std::string& text, int left, int top, Colour colour) {
    BitmapFont::Draw(text, left, top, kScale, [&](int x, int y) { Fill(x, y, 1, 1, colour); });
}

void ActivityPicture::Rows(const ActivityColumns& columns, const Frame& frame) {
    const int plot = PlotWidth(width_);
    const auto& stretches = columns.Columns();
    for (size_t row = 0; row < frame.channels.size(); ++row) {
        const int channel = frame.channels[row];
        const int top = kTop + static_cast<int>(row) * kRowPitch;
        const std::string name = std::string("D").append(std::to_string(channel));
        // Right-aligned 8 pixels short of the plot, and centred on mark and row together: (22 -
        // 14) / 2 + 2 = 6 pixels below top.
        Text(name, kLeft - 8 - BitmapFont::Width(name, kScale),
             top + (kRowHeight - kCharHeight) / 2 + kMarkHeight / 2, kInk);
        for (int x = 0; x < plot; ++x) {
            // Fewer stretches than pixels are repeated, more are partly skipped. With 3 stretches
            // on 920 pixels, x = 306 still takes the first and x = 307 the second.
            const auto& column =
                stretches[static_cast<size_t>(x) * stretches.size() / static_cast<size_t>(plot)];
            const int left = kLeft + x;
            if (column.gap) {
                Fill(left, top, 1, kRowHeight + kMarkHeight, kGap);
                continue;
            }
            // Nothing to shade: the background stays, and the division below never sees a zero.
            if (column.samples == 0) continue;
            const double share =
                static_cast<double>(column.high[channel]) / static_cast<double>(column.samples);
            Fill(left, top + kMarkHeight, 1, kRowHeight,
                 {Blend(kLow.red, kHigh.red, share), Blend(kLow.green, kHigh.green, share),
                  Blend(kLow.blue, kHigh.blue, share)});
            // One pixel less than the mark's height, which keeps the mark apart from the shading.
            if (column.edges[channel] > 0) Fill(left, top, 1, kMarkHeight - 1, kToggle);
        }
    }
}

void ActivityPicture::Axis(const ActivityColumns& columns, const Frame& frame) {
    const int plot = PlotWidth(width_);
    const int top = kTop + static_cast<int>(frame.channels.size()) * kRowPitch;
    Fill(kLeft, top, plot, 1, kInk);
    const bool seconds = frame.sampleRateHz > 0;
    const double perTick = seconds ? 1.0 / frame.sampleRateHz : 1.0;
    const double start = static_cast<double>(frame.firstTick) * perTick;
    const double span = static_cast<double>(columns.Ticks()) * perTick;
    const double step = Step(span, std::max(2, plot / 160));
    // Starts at the first multiple of step at or after start, so labels stay round when the first
    // column is not the capture's beginning.
    for (double at = std::ceil(start / step) * step; at <= start + span; at += step) {
        const int x = kLeft + static_cast<int>(std::lround((at - start) / span * plot));
        // A time right at the end falls one pixel past the plot: over 3 s in steps of 1 s, 0, 1
        // and 2 are labelled and 3 is not.
        if (x >= kLeft + plot) break;
        Fill(x, kTop - 2, 1, top - kTop + 2, kGrid);
        Fill(x, top, 1, 8, kInk);
        const std::string text = Label(at, seconds);
        const int textWidth = BitmapFont::Width(text, kScale);
        // Centred under its tick, but pushed inwards where it would cross the picture's edge.
        const int left = std::clamp(x - textWidth / 2, 0, width_ - textWidth);
        Text(text, left, top + 12, kInk);
    }
    if (!seconds) {
        const std::string unit = "samples (external clock)";
        Text(unit, kLeft + plot - BitmapFont::Width(unit, kScale), top + 16 + kCharHeight, kInk);
    }
}
