#include "platform/MessageQueue.h"

#include <algorithm>

namespace platform {

void MessageQueue::Post(uint32_t message, uint32_t wParam, uint32_t lParam) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({message, wParam, lParam});
        wake = !handOverDue_;
        handOverDue_ = true;
    }
    // Later ones join the batch this one began.
    if (wake) WakeLoop();
}

void MessageQueue::WakeLoop() {
    changed_.notify_one();
}

void MessageQueue::Deliver(const std::function<void(const Message&)>& handler) {
    size_t left = Pending();
    Message next{};
    for (; left > 0 && Take(next); --left) handler(next);
}

bool MessageQueue::Take(Message& message) {
    // One at a time, so that a handler that delivers again from a nested event loop takes the
    // messages that follow its own, and the order holds.
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return false;
    message = queue_.front();
    queue_.pop_front();
    return true;
}

size_t MessageQueue::Pending() {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void MessageQueue::WaitUntil(std::chrono::steady_clock::time_point until) {
    std::unique_lock lock(mutex_);
    // Everything posted so far has been taken: the next post must wake this wait.
    if (queue_.empty()) handOverDue_ = false;
    changed_.wait_until(lock, until, [this] { return woken_ || !queue_.empty(); });
    if (!woken_ && !queue_.empty()) {
        const auto batchEnd = std::min(until, std::chrono::steady_clock::now() + BatchMs);
        changed_.wait_until(lock, batchEnd, [this] { return woken_; });
    }
    woken_ = false;
}

void MessageQueue::Wake() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    changed_.notify_one();
}

bool MessageQueue::MoreToCome() {
    std::lock_guard lock(mutex_);
    // Quiet again: the next post wakes the loop itself.
    if (queue_.empty()) handOverDue_ = false;
    return handOverDue_;
}

}  // namespace platform
