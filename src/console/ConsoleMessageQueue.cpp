/*
 * Passes messages from posting threads to a waiting loop, with one mutex guarding both the queue
 * and the wake flag. A wait only gathers messages; Take() then removes them one at a time.
 */
#include "console/ConsoleMessageQueue.h"

#include <algorithm>

void ConsoleMessageQueue::Post(uint32_t message, uint32_t wParam, uint32_t lParam) {
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        // Must be read before the push, after which the queue is never empty.
        first = queue_.empty();
        queue_.push_back({message, wParam, lParam});
    }
    // Later ones join the batch the first one began.
    if (first) changed_.notify_one();
}

void ConsoleMessageQueue::Wake() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    changed_.notify_one();
}

void ConsoleMessageQueue::WaitUntil(std::chrono::steady_clock::time_point until) {
    std::unique_lock lock(mutex_);
    changed_.wait_until(lock, until, [this] { return woken_ || !queue_.empty(); });
    if (!woken_ && !queue_.empty()) {
        // The deadline still rules: with until 20 ms away, gathering stops after 20 ms, not 50.
        const auto batchEnd = std::min(until, std::chrono::steady_clock::now() + BatchMs);
        changed_.wait_until(lock, batchEnd, [this] { return woken_; });
    }
    // One Wake() ends one wait, even if it came before the wait began.
    woken_ = false;
}

bool ConsoleMessageQueue::Take(Message& message) {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return false;
    message = queue_.front();
    queue_.pop_front();
    return true;
}

size_t ConsoleMessageQueue::Pending() {
    std::lock_guard lock(mutex_);
    return queue_.size();
}
