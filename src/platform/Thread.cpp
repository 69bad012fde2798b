#include "platform/Thread.h"

#include <chrono>

namespace platform {

Thread::~Thread() { JoinBeforeDestruction(); }

void Thread::JoinBeforeDestruction() {
    if (thread_.joinable()) thread_.join();
}

void Thread::Resume() {
    if (started_) return;
    // Started only once the system has made the thread: one it refused (std::system_error)
    // never runs, and nobody must wait for its end.
    thread_ = std::thread([this] { Run(); });
    started_ = true;
}

void Thread::Run() {
    std::exception_ptr failure;
    try {
        Execute();
    } catch (...) {
        failure = std::current_exception();
    }
    std::lock_guard lock(endMutex_);
    failure_ = failure;
    ended_ = true;
    endSignal_.notify_all();
}

void Thread::WaitFor() { WaitForEnd(kInfinite); }

bool Thread::WaitForEnd(uint32_t timeoutMs) {
    if (!started_) return true;
    std::unique_lock lock(endMutex_);
    const auto ended = [this] { return ended_; };
    if (timeoutMs == kInfinite) {
        endSignal_.wait(lock, ended);
        return true;
    }
    return endSignal_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ended);
}

bool Thread::Ended() const {
    std::lock_guard lock(endMutex_);
    return ended_;
}

std::exception_ptr Thread::Failure() const {
    std::lock_guard lock(endMutex_);
    return failure_;
}

}  // namespace platform
