#pragma once

//! The form's 100 ms timer: while started, the face calls TMainForm::DTCTimeTimer() every
//! interval on the form's thread.
class TimerControl {
public:
    //! The interval the form's timer runs at.
    static constexpr int IntervalMs = 100;

    virtual ~TimerControl() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool Active() const = 0;

protected:
    TimerControl() = default;
    TimerControl(const TimerControl&) = default;
    TimerControl& operator=(const TimerControl&) = default;
};
