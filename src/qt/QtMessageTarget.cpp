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

void QtMessageTarget::WakeLoop() {
    // The event queue takes ownership of the event.
    QCoreApplication::postEvent(this, new QEvent(WakeEventType()));
}

void QtMessageTarget::DeliverPending() {
    Deliver([this](const Message& m) { handler_(m.message, m.wParam, m.lParam); });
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
    if (!MoreToCome()) {
        batchTimer_.stop();
        return;
    }
    // More are likely to follow; let them gather rather than wake the thread for each one.
    // Started anew each time: Qt does not fire a timer again while its own timer event is
    // still being handled, so a handler that opens a nested event loop (a message box) would
    // otherwise get no more messages until it returns.
    batchTimer_.start(static_cast<int>(BatchMs.count()), this);
    DeliverPending();
}
