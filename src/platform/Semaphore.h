#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

//! Wait without a time-out.
inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;

//! A counting semaphore with a maximum count: the kernel's own on Windows, a mutex and a
//! condition variable elsewhere.
//!
//! Release() refuses a release that would pass the maximum: the count stays as it was and the
//! call returns false. Callers in the capture pipeline rely on that refusal being harmless.
class Semaphore {
public:
    Semaphore(uint32_t initialCount, uint32_t maximumCount);
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    //! Takes one count. timeoutMs 0 polls, kInfinite waits for ever. True when a count was taken.
    bool Wait(uint32_t timeoutMs = kInfinite);

    //! Adds count counts, or none at all when that would pass the maximum.
    bool Release(uint32_t count = 1);

    //! The count at this moment; for diagnostics and tests only, it may change at once.
    uint32_t Count() const;

private:
#ifdef _WIN32
    void* handle_;  //!< The kernel semaphore
#else
    const uint32_t maximum_;
    mutable std::mutex mutex_;  //!< Protects count_
    std::condition_variable available_;
    uint32_t count_;
#endif
};

}  // namespace platform
