#pragma once

#include <QEvent>
#include <cstdint>

//! A private window message (UM_FRAMEDONE and its kin) on its way from a worker thread to the
//! window: the message id and its two 32-bit parameters.
class WindowMessageEvent : public QEvent {
public:
    WindowMessageEvent(uint32_t message, uint32_t wParam, uint32_t lParam);

    //! The event type of every window message, registered with Qt once per process.
    static QEvent::Type EventType();

    uint32_t Message() const { return message_; }
    uint32_t WParam() const { return wParam_; }
    uint32_t LParam() const { return lParam_; }

private:
    uint32_t message_;
    uint32_t wParam_;
    uint32_t lParam_;
};
