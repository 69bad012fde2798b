#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/Semaphore.h"

namespace platform {

//! A worker thread in the manner the capture pipeline expects:
//! - created suspended; Resume() starts Execute() on a thread of its own (once); when the
//!   system refuses the thread, Resume() throws std::system_error and it counts as never
//!   started;
//! - Terminate() only sets a flag that Execute() reads at its own moments;
//! - the end can be waited for, with or without a time-out, and is signalled once Execute()
//!   has returned or an exception has escaped it (that ends the thread too; Failure() keeps it);
//! - the object is never freed by the thread itself.
//!
//! Destroying a thread that was resumed waits for its end, so the owner must make it end first
//! (a derived class's members are gone by the time the base destructor runs, so derived classes
//! that Execute() uses must wait in their own destructors). Destroying one that was never
//! resumed is always fine.
class Thread {
public:
    Thread() = default;
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    void Resume();
    void Terminate() { terminated_.store(true, std::memory_order_release); }
    //! Asks the thread to end: the terminate flag, and a wake-up wherever it waits for one.
    virtual void TellToEnd() { Terminate(); }
    bool Terminated() const { return terminated_.load(std::memory_order_acquire); }

    //! True once started with Resume().
    bool Started() const { return started_; }
    //! Blocks until the thread has ended; returns at once when it never started.
    void WaitFor();
    //! Waits up to timeoutMs (kInfinite allowed) for the end; true when the thread has ended
    //! or never started.
    bool WaitForEnd(uint32_t timeoutMs);
    bool Ended() const;
    //! The exception that ended Execute(), if one did.
    std::exception_ptr Failure() const;

protected:
    virtual void Execute() = 0;
    //! For derived destructors: wait for the end before members go away.
    void JoinBeforeDestruction();

private:
    void Run();

    std::atomic<bool> terminated_{false};
    bool started_ = false;  // touched only by the owning thread
    std::thread thread_;
    mutable std::mutex endMutex_;  //!< Protects ended_ and failure_
    std::condition_variable endSignal_;
    bool ended_ = false;
    std::exception_ptr failure_;
};

}  // namespace platform
