/*
 * Forwards to the QTimer; starting uses the interval already set on it.
 */
#include "qt/QtTimer.h"

#include <QTimer>

void QtTimer::Start() {
    timer_.start();
}

void QtTimer::Stop() {
    timer_.stop();
}

bool QtTimer::Active() const {
    return timer_.isActive();
}
