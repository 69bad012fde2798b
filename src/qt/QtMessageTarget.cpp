#include "qt/QtMessageTarget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimerEvent>

namespace {

QEvent::Type WakeEventType() {
    // Qt hands out custom event types at run time; taking one here, the first time it is
    // needed, keeps it clear of any other component's.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

}  // namespace

QtMessageTarget::QtMessageTarget(Handler handler) : handler_(std::move(handler)) {}

void QtMessageTarget::Post(uint32_t message, uint32_t wParam, uint32_t lParam) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({message, wParam, lParam});
        wake = !wakeScheduled_;
        wakeScheduled_ = true;
    }
    // The event queue takes ownership of the event.
    if (wake) QCoreApplication::postEvent(this, new QEvent(WakeEventType()));
}

void QtMessageTarget::DeliverPending() {
    // At most what was queued on entry: workers that post faster than the handlers run (the
    // save's progress on a fast disk) must not keep the caller from painting and input.
    size_t left = 0;
    {
        std::lock_guard lock(mutex_);
        left = queue_.size();
    }
    Message next{};
    for (; left > 0 && TakeNext(next); --left) handler_(next.message, next.wParam, next.lParam);
}

bool QtMessageTarget::TakeNext(Message& message) {
    // One at a time, so that a handler that delivers again from a nested event loop takes the
    // messages that follow its own, and the order holds.
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return false;
    message = queue_.front();
    queue_.pop_front();
    return true;
}

void QtMessageTarget::customEvent(QEvent* event) {
    if (event->type() != WakeEventType()) {
        QObject::customEvent(event);
        return;
    }
    Wake();
}

void QtMessageTarget::timerEvent(QTimerEvent* event) {
    if (event->timerId() != batchTimer_.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    Wake();
}

void QtMessageTarget::Wake() {
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) {
            // Quiet again: the next post wakes the thread itself.
            wakeScheduled_ = false;
            batchTimer_.stop();
            return;
        }
    }
    // More are likely to follow; let them gather rather than wake the thread for each one.
    // Started anew each time: Qt does not fire a timer again while its own timer event is
    // still being handled, so a handler that opens a nested event loop (a message box) would
    // otherwise get no more messages until it returns.
    batchTimer_.start(BatchMs, this);
    DeliverPending();
}
