#include "WindowMessageEvent.h"

WindowMessageEvent::WindowMessageEvent(uint32_t message, uint32_t wParam, uint32_t lParam)
    : QEvent(EventType()), message_(message), wParam_(wParam), lParam_(lParam) {}

QEvent::Type WindowMessageEvent::EventType() {
    // Qt hands out custom event types at run time; taking one here, the first time it is
    // needed, keeps it clear of any other component's.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}
