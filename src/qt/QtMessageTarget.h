#pragma once

#include <QBasicTimer>
#include <QObject>
#include <cstdint>
#include <functional>

#include "platform/MessageQueue.h"

//! Carries the workers' posts to the thread this object lives on (the window's) and hands each
//! to the handler there, one call per message, in the order they were posted, in the batches
//! platform::MessageQueue describes: the first post after a quiet spell wakes that thread at
//! once with an event, and while posts keep coming a timer hands them over every BatchMs.
//! DeliverPending() hands over everything queued at once, for the moments that must not let
//! messages wait.
//!
//! Post() may be called from any thread; the owner must stop posts
//! (platform::MessagePort::Detach) before this object is destroyed.
class QtMessageTarget : public QObject, public platform::MessageQueue {
public:
    using Handler = std::function<void(uint32_t message, uint32_t wParam, uint32_t lParam)>;

    explicit QtMessageTarget(Handler handler);

    //! On this object's thread: hands the messages queued at this moment to the handler, in
    //! order. A handler may call it again (from a nested event loop, say); the order holds all
    //! the same.
    void DeliverPending();

protected:
    void WakeLoop() override;
    void customEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    //! A wake-up arrived: hand over what is queued and keep waking every BatchMs until a
    //! wake-up finds nothing.
    void Wake();

    Handler handler_;
    QBasicTimer batchTimer_;
};
