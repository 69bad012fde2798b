#pragma once

#include <chrono>

#include "form/TimerControl.h"

//! The form's timer on the console's loop: the loop asks when it is due and fires it.
class ConsoleTimer : public TimerControl {
public:
    using Clock = std::chrono::steady_clock;

    void Start() override;
    void Stop() override { active_ = false; }
    bool Active() const override { return active_; }

    //! When the next tick is due; far in the future while stopped.
    Clock::time_point Due() const;
    //! True (and the next tick scheduled) when a tick is due at now.
    bool TakeTick(Clock::time_point now);

private:
    bool active_ = false;
    Clock::time_point due_{};
};
