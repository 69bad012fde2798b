#include "platform/TerminationFlag.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <utility>

namespace platform {

TerminationFlag::TerminationFlag(std::string command)
    : command_(std::move(command)), owner_(std::this_thread::get_id()) {
    TerminationSignals::Block();
    try {
        // Nothing to wait for that a request could not cut short: each one comes here.
        signals_ = std::make_unique<TerminationSignals>(std::string());
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "%s: %s; they end it at once\n", command_.c_str(), error.what());
        return;
    }
    signals_->Forward([this] { OnRequest(); });
}

TerminationFlag::~TerminationFlag() {
    {
        std::lock_guard lock(mutex_);
        workEnded_ = true;
    }
    ended_.notify_all();
    signals_.reset();
    TerminationSignals::Unblock();
}

void TerminationFlag::OnRequest() {
    raised_ = true;
    // A request that came while the watch began is passed on here, on the work's own thread,
    // before the work: it sees the flag at once.
    if (std::this_thread::get_id() == owner_) return;
    // On the watching thread: the work unwinds meanwhile, and a second request waits here
    // unheard, changing nothing.
    std::unique_lock lock(mutex_);
    if (ended_.wait_for(lock, std::chrono::seconds(GraceSeconds), [this] { return workEnded_; }))
        return;
    std::fflush(stdout);
    std::fprintf(stderr,
                 "%s: ended by a termination request: a read or write did not return within %d "
                 "seconds\n",
                 command_.c_str(), GraceSeconds);
    std::fflush(stderr);
    std::_Exit(TerminationSignals::EndedWhileWaiting);
}

}  // namespace platform
