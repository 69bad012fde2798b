#include "console/ConsoleMessageQueue.h"

void ConsoleMessageQueue::Post(uint32_t message, uint32_t wParam, uint32_t lParam) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({message, wParam, lParam});
    }
    changed_.notify_one();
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
