#pragma once

#include "platform/MessageTarget.h"

class QObject;

//! Delivers the workers' posts to a Qt object as WindowMessageEvents through its event queue,
//! so they are handled on the receiver's thread. Post() may be called from any thread; the
//! owner must stop posts (platform::MessagePort::Detach) before the receiver is destroyed.
class QtMessageTarget : public platform::MessageTarget {
public:
    explicit QtMessageTarget(QObject* receiver) : receiver_(receiver) {}

    void Post(uint32_t message, uint32_t wParam, uint32_t lParam) override;

private:
    QObject* receiver_;
};
