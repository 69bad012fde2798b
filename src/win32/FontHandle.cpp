/*
 * Deletes the held GDI font when the handle is destroyed or takes over another; a moved-from
 * handle holds null and deletes nothing.
 */
#include "win32/FontHandle.h"

#include <utility>

FontHandle::~FontHandle() {
    if (font_ != nullptr) ::DeleteObject(font_);
}

FontHandle::FontHandle(FontHandle&& other) noexcept : font_(std::exchange(other.font_, nullptr)) {}

FontHandle& FontHandle::operator=(FontHandle&& other) noexcept {
    // Without this check, moving a handle onto itself would delete the font and keep its dead
    // handle.
    if (this != &other) {
        if (font_ != nullptr) ::DeleteObject(font_);
        font_ = std::exchange(other.font_, nullptr);
    }
    return *this;
}
