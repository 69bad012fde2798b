#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/MessageTarget.h"

namespace platform {

//! The workers' window messages on their way to the form's thread: posted from any thread,
//! handed over in the order posted.
//!
//! Messages come in a steady stream while frames arrive (about a thousand a second at 8 MHz),
//! and waking the form's thread costs far more than handling one. So they are handed over in
//! batches: the post that finds no hand-over under way wakes the form's thread (WakeLoop), and
//! while posts keep coming the form's thread takes them every BatchMs without being woken for
//! each. A message is handled at most about BatchMs late: too short for a user to notice (the
//! throughput line changes only every 100 ms), long enough to batch ~50 frames at 8 MHz.
//!
//! A loop of its own (the console) waits in WaitUntil(); an event loop (a window) overrides
//! WakeLoop() to post itself an event, and asks MoreToCome() at each hand-over.
class MessageQueue : public MessageTarget {
public:
    //! The longest a message waits while posts keep coming.
    static constexpr std::chrono::milliseconds BatchMs{50};

    struct Message {
        uint32_t message;
        uint32_t wParam;
        uint32_t lParam;
    };

    void Post(uint32_t message, uint32_t wParam, uint32_t lParam) override;

    //! On the form's thread: hands the messages queued at this moment to handler, one call
    //! each, in order. At most those: workers that post faster than the handlers run must not
    //! keep the caller from its other work. A handler may deliver again (from a nested event
    //! loop, say); the order holds all the same.
    void Deliver(const std::function<void(const Message&)>& handler);
    //! Messages queued at this moment.
    size_t Pending();

    //! A loop of its own: waits until a post wakes it, Wake() is called or until passes; once a
    //! message has come, goes on gathering others for up to BatchMs.
    void WaitUntil(std::chrono::steady_clock::time_point until);
    //! Ends the current or next WaitUntil() early (a termination request, say).
    void Wake();

    //! An event loop, at each hand-over: true when messages are queued (hand them over, and
    //! come back within BatchMs); false when all is quiet, and the next post wakes the loop.
    bool MoreToCome();

protected:
    //! Called on the posting thread, outside the lock, when a post finds no hand-over under
    //! way: the form's thread must be woken. The default ends a WaitUntil().
    virtual void WakeLoop();

private:
    //! The oldest message; false when none is queued.
    bool Take(Message& message);

    std::mutex mutex_;  //!< Protects queue_, handOverDue_ and woken_
    std::condition_variable changed_;
    std::deque<Message> queue_;
    //! A hand-over is under way or scheduled and will take what is queued, so posts need not
    //! wake the form's thread themselves.
    bool handOverDue_ = false;
    bool woken_ = false;
};

}  // namespace platform
