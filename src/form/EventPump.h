#pragma once

//! The face's event loop, as the form needs it while it waits (the stop sequence lets the
//! collector write the file meanwhile): handles the events and the workers' messages that are
//! pending now, without waiting for more.
class EventPump {
public:
    virtual ~EventPump() = default;
    virtual void DispatchPending() = 0;

protected:
    EventPump() = default;
    EventPump(const EventPump&) = default;
    EventPump& operator=(const EventPump&) = default;
};
