#pragma once

#include "form/TimerControl.h"

class QTimer;

//! A QTimer as the form's timer.
class QtTimer : public TimerControl {
public:
    explicit QtTimer(QTimer& timer) : timer_(timer) {}
    void Start() override;
    void Stop() override;
    bool Active() const override;

private:
    QTimer& timer_;
};
