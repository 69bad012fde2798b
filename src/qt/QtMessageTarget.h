#pragma once

#include <QBasicTimer>
#include <QObject>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/MessageTarget.h"

//! Carries the workers' posts to the thread this object lives on (the window's) and hands each
//! to the handler there, one call per message, in the order they were posted.
//!
//! Waking the window's thread costs far more than handling a message, and the acquisition
//! thread posts one message per frame, about a thousand a second. So the first post after a
//! quiet spell wakes that thread at once, and while posts keep coming they are handed over in
//! batches, each message at most about BatchMs after it was posted. DeliverPending() hands over
//! everything queued at once, for the moments that must not let messages wait.
//!
//! Post() may be called from any thread; the owner must stop posts
//! (platform::MessagePort::Detach) before this object is destroyed.
class QtMessageTarget : public QObject, public platform::MessageTarget {
public:
    using Handler = std::function<void(uint32_t message, uint32_t wParam, uint32_t lParam)>;

    //! The longest a message waits while posts keep coming: too short for a user to notice
    //! (the throughput line changes only every 100 ms), long enough to batch ~50 frames at 8 MHz.
    static constexpr int BatchMs = 50;

    explicit QtMessageTarget(Handler handler);

    void Post(uint32_t message, uint32_t wParam, uint32_t lParam) override;

    //! On this object's thread: hands the messages queued at this moment to the handler, in
    //! order. A handler may call it again (from a nested event loop, say); the order holds all
    //! the same.
    void DeliverPending();

protected:
    void customEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    struct Message {
        uint32_t message;
        uint32_t wParam;
        uint32_t lParam;
    };

    //! A wake-up arrived: hand over what is queued and keep waking every BatchMs until a
    //! wake-up finds nothing.
    void Wake();
    bool TakeNext(Message& message);

    Handler handler_;
    std::mutex mutex_;  //!< Protects queue_ and wakeScheduled_
    std::deque<Message> queue_;
    //! A wake-up (the posted event or the batch timer) is on its way and will hand over what
    //! is queued, so posts need not wake the thread themselves.
    bool wakeScheduled_ = false;
    QBasicTimer batchTimer_;
};
