#include "win32/Win32Label.h"

#include "platform/WideText.h"
#include "win32/WindowText.h"

void Win32Label::SetText(const std::string& text) {
    // The throughput line is set ten times a second with the same text mostly; leaving it be
    // spares the control a repaint each time.
    if (Text() == text) return;
    ::SetWindowTextW(label_, platform::Widen(text).c_str());
}

std::string Win32Label::Text() const {
    return WindowText(label_);
}
