#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/MessageTarget.h"

namespace bench {

//! The window's stand-in in the benchmarks: counts the posted messages, notes when the first
//! and the last expected UM_FRAMEDONE arrived, and wakes a waiter at UM_FRAMELIMIT. Costs an
//! atomic increment per message, far less than any real window's queue.
class CountingTarget : public platform::MessageTarget {
public:
    using Clock = std::chrono::steady_clock;

    //! framesExpected: the UM_FRAMEDONE whose arrival is noted as the last frame.
    explicit CountingTarget(uint64_t framesExpected = 0);

    void Post(uint32_t message, uint32_t wParam, uint32_t lParam) override;

    uint64_t Count(uint32_t message) const;
    Clock::time_point FirstFrameAt() const;
    Clock::time_point LastFrameAt() const;
    //! False when UM_FRAMELIMIT did not come within limit.
    bool WaitForFrameLimit(std::chrono::seconds limit);

private:
    static constexpr uint32_t kFirstMessage = 0x495;
    static size_t Slot(uint32_t message);

    const uint64_t framesExpected_;
    std::array<std::atomic<uint64_t>, 8> counts_{};  // the last slot: any other message
    std::atomic<Clock::rep> firstFrame_{0};
    std::atomic<Clock::rep> lastFrame_{0};
    std::mutex mutex_;  //!< Protects frameLimit_
    std::condition_variable limitReached_;
    bool frameLimit_ = false;
};

}  // namespace bench
