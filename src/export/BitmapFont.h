#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

//! A small bitmap font for the labels of pictures: 5 by 7 dots per character, printable ASCII;
//! g, p, q and y reach two dots below. A character it lacks is drawn as '?'.
class BitmapFont {
public:
    static constexpr int GlyphWidth = 5;
    static constexpr int GlyphHeight = 7;
    static constexpr int Advance = GlyphWidth + 1;  //!< Dots from one character to the next

    //! Calls dot(x, y) for every dot of text drawn at scale (each dot scale by scale pixels),
    //! its top left corner at (left, top).
    static void Draw(std::string_view text, int left, int top, int scale,
                     const std::function<void(int x, int y)>& dot);
    //! The width of text in pixels at scale.
    static int Width(std::string_view text, int scale) {
        return static_cast<int>(text.size()) * Advance * scale;
    }
};
