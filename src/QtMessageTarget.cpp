#include "QtMessageTarget.h"

#include <QCoreApplication>

#include "WindowMessageEvent.h"

void QtMessageTarget::Post(uint32_t message, uint32_t wParam, uint32_t lParam) {
    // The event queue takes ownership of the event.
    QCoreApplication::postEvent(receiver_, new WindowMessageEvent(message, wParam, lParam));
}
