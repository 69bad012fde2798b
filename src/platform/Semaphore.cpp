#include "platform/Semaphore.h"

#include <chrono>
#include <stdexcept>

namespace platform {

Semaphore::Semaphore(uint32_t initialCount, uint32_t maximumCount)
    : maximum_(maximumCount), count_(initialCount) {
    if (maximumCount == 0 || initialCount > maximumCount)
        throw std::invalid_argument("semaphore count outside 0..maximum");
}

bool Semaphore::Wait(uint32_t timeoutMs) {
    std::unique_lock lock(mutex_);
    const auto ready = [this] { return count_ > 0; };
    if (timeoutMs == kInfinite) {
        available_.wait(lock, ready);
    } else if (!available_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
        return false;
    }
    --count_;
    return true;
}

bool Semaphore::Release(uint32_t count) {
    {
        std::lock_guard lock(mutex_);
        if (count > maximum_ - count_) return false;
        count_ += count;
    }
    if (count == 1)
        available_.notify_one();
    else
        available_.notify_all();
    return true;
}

uint32_t Semaphore::Count() const {
    std::lock_guard lock(mutex_);
    return count_;
}

}  // namespace platform
