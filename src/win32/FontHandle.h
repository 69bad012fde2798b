#pragma once

#include "win32/WinApi.h"

//! Owns a GDI font. The controls that show it must be gone, or given another font, before it
//! goes: a control only borrows the font it is given with WM_SETFONT.
class FontHandle {
public:
    FontHandle() = default;
    explicit FontHandle(HFONT font) : font_(font) {}
    ~FontHandle();
    FontHandle(FontHandle&& other) noexcept;
    FontHandle& operator=(FontHandle&& other) noexcept;
    FontHandle(const FontHandle&) = delete;
    FontHandle& operator=(const FontHandle&) = delete;

    HFONT Get() const { return font_; }

private:
    HFONT font_ = nullptr;
};
