/*
 * Implements a counting semaphore with an upper limit, on a kernel object under Windows and on a
 * mutex with a condition variable elsewhere. Wait() takes one count or times out, and Release()
 * adds counts or refuses them as a whole.
 */
#include "platform/Semaphore.h"

#include <chrono>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {

namespace {
void CheckCounts(uint32_t initialCount, uint32_t maximumCount) {
    // The upper bound is the largest value a Windows LONG holds, so the casts in the constructor
    // cannot turn a count negative.
    if (maximumCount == 0 || initialCount > maximumCount || maximumCount > 0x7FFFFFFF)
        throw std::invalid_argument("semaphore count outside 0..maximum");
}
}  // namespace

#ifdef _WIN32

Semaphore::Semaphore(uint32_t initialCount, uint32_t maximumCount) {
    CheckCounts(initialCount, maximumCount);
    handle_ = ::CreateSemaphoreW(nullptr, static_cast<LONG>(initialCount),
                                 static_cast<LONG>(maximumCount), nullptr);
    if (handle_ == nullptr) throw std::runtime_error("CreateSemaphoreW failed");
}

Semaphore::~Semaphore() { ::CloseHandle(handle_); }

bool Semaphore::Wait(uint32_t timeoutMs) {
    const DWORD timeout = timeoutMs == kInfinite ? INFINITE : timeoutMs;
    return ::WaitForSingleObject(handle_, timeout) == WAIT_OBJECT_0;
}

bool Semaphore::Release(uint32_t count) {
    // The kernel refuses a release past the maximum and leaves the count as it was.
    return ::ReleaseSemaphore(handle_, static_cast<LONG>(count), nullptr) != 0;
}

uint32_t Semaphore::Count() const {
    // The kernel has no plain query; take a count and give it back to learn the previous one.
    if (::WaitForSingleObject(handle_, 0) != WAIT_OBJECT_0) return 0;
    LONG previous = 0;
    ::ReleaseSemaphore(handle_, 1, &previous);
    // previous is the count after the wait took one: from 3 the wait leaves 2, the release reports
    // 2, and 3 is returned.
    return static_cast<uint32_t>(previous) + 1;
}

#else

Semaphore::Semaphore(uint32_t initialCount, uint32_t maximumCount)
    : maximum_(maximumCount), count_(initialCount) {
    CheckCounts(initialCount, maximumCount);
}

Semaphore::~Semaphore() = default;

bool Semaphore::Wait(uint32_t timeoutMs) {
    std::unique_lock lock(mutex_);
    const auto ready = [this] { return count_ > 0; };
    if (timeoutMs == kInfinite) {
        available_.wait(lock, ready);
    } else if (!available_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
        return false;
    }
    // The lock is still held from the check, so no other waiter can take this count in between.
    --count_;
    return true;
}

bool Semaphore::Release(uint32_t count) {
    {
        std::lock_guard lock(mutex_);
        // Written as a subtraction because count_ + count could overflow, while count_ never
        // exceeds maximum_. With maximum 5 and count 3, releasing 3 is refused since 3 > 2, and
        // the count stays 3.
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

#endif

}  // namespace platform
