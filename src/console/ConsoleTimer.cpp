#include "console/ConsoleTimer.h"

namespace {
constexpr std::chrono::milliseconds kInterval{TimerControl::IntervalMs};
}

void ConsoleTimer::Start() {
    active_ = true;
    due_ = Clock::now() + kInterval;
}

ConsoleTimer::Clock::time_point ConsoleTimer::Due() const {
    return active_ ? due_ : Clock::now() + std::chrono::hours(1);
}

bool ConsoleTimer::TakeTick(Clock::time_point now) {
    if (!active_ || now < due_) return false;
    // Ticks missed while a handler ran are not made up for, as with a window's timer.
    due_ = now + kInterval;
    return true;
}
