#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/TerminationSignals.h"

namespace platform {

//! The termination requests (SIGINT, SIGTERM, SIGHUP; see TerminationSignals) for a command that
//! writes a file block by block under a temporary name: a request only raises a flag, which the
//! work checks between blocks and unwinds from, so that its temporary files are removed on the
//! way out and it says so in its own words. Nothing runs in a signal handler.
//!
//! Work that cannot look at the flag in time, because a read or a write does not return (a
//! pipe that nobody reads, a file system that hangs), is ended as the signal would have ended
//! it, GraceSeconds after the request, with one line on standard error and exit status 1.
class TerminationFlag {
public:
    static constexpr int GraceSeconds = 5;

    //! Starts hearing the requests on the calling thread, which must be the only one. command
    //! begins the line said when the work does not stop in time ("digirec export"). When they
    //! cannot be heard, says so, and they keep their usual effect.
    explicit TerminationFlag(std::string command);
    //! Gives the signals their usual effect again.
    ~TerminationFlag();
    TerminationFlag(const TerminationFlag&) = delete;
    TerminationFlag& operator=(const TerminationFlag&) = delete;

    //! Raised once a request came; already when one came as the watch began, before the work.
    const std::atomic<bool>& Raised() const { return raised_; }

private:
    void OnRequest();

    std::string command_;
    std::thread::id owner_;  //!< The work's thread
    std::atomic<bool> raised_{false};
    std::mutex mutex_;
    std::condition_variable ended_;
    bool workEnded_ = false;                       //!< Set by the destructor, under mutex_
    std::unique_ptr<TerminationSignals> signals_;  //!< Last: its watcher goes first
};

}  // namespace platform
