#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include "platform/MessageTarget.h"

//! The window messages of a run without a window: workers post from any thread, the console's
//! loop waits for them (or for a wake-up) and takes them in the order posted.
//!
//! Messages come in a steady stream while frames arrive (about a thousand a second at 8 MHz),
//! and waking the loop costs far more than handling one. So a wait that a first message ends
//! goes on gathering for up to BatchMs, and only a post into an empty queue wakes the loop: a
//! message is handled at most BatchMs late, and the loop wakes some twenty times a second
//! instead of once per message. Wake() ends any wait at once.
class ConsoleMessageQueue : public platform::MessageTarget {
public:
    //! The longest a message waits for others to join it.
    static constexpr std::chrono::milliseconds BatchMs{50};

    struct Message {
        uint32_t message;
        uint32_t wParam;
        uint32_t lParam;
    };

    void Post(uint32_t message, uint32_t wParam, uint32_t lParam) override;
    //! Ends the current or next wait early (a termination request, say).
    void Wake();
    //! Waits until a message is queued, Wake() is called or until passes.
    void WaitUntil(std::chrono::steady_clock::time_point until);
    //! Messages queued at this moment.
    size_t Pending();
    //! The oldest message queued; false when there is none.
    bool Take(Message& message);

private:
    std::mutex mutex_;  //!< Protects queue_ and woken_
    std::condition_variable changed_;
    std::deque<Message> queue_;
    bool woken_ = false;
};
