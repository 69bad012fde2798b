/*
 * Posting threads tally messages in atomic counters and keep two frame times as raw clock ticks;
 * only the frame limit takes the mutex, to wake a waiter.
 */
#include "CountingTarget.h"

#include "capture/Messages.h"

namespace bench {

CountingTarget::CountingTarget(uint64_t framesExpected) : framesExpected_(framesExpected) {}

size_t CountingTarget::Slot(uint32_t message) {
    const uint32_t slot = message - kFirstMessage;  // wraps for messages below the range
    // 0x495 gives slot 0 and 0x49B slot 6; 0x494 becomes 0xFFFFFFFF, so one comparison catches
    // both sides.
    return slot < 7 ? slot : 7;
}

void CountingTarget::Post(uint32_t message, uint32_t, uint32_t) {
    const uint64_t n = counts_[Slot(message)].fetch_add(1, std::memory_order_relaxed) + 1;
    if (message == UM_FRAMEDONE) {
        if (n == 1) firstFrame_.store(Clock::now().time_since_epoch().count());
        // n starts at 1, so with framesExpected_ 0 no frame matches and LastFrameAt() stays at the
        // clock's epoch.
        if (n == framesExpected_) lastFrame_.store(Clock::now().time_since_epoch().count());
    } else if (message == UM_FRAMELIMIT) {
        std::lock_guard lock(mutex_);
        frameLimit_ = true;
        limitReached_.notify_all();
    }
}

uint64_t CountingTarget::Count(uint32_t message) const {
    return counts_[Slot(message)].load(std::memory_order_relaxed);
}

CountingTarget::Clock::time_point CountingTarget::FirstFrameAt() const {
    return Clock::time_point(Clock::duration(firstFrame_.load()));
}

CountingTarget::Clock::time_point CountingTarget::LastFrameAt() const {
    return Clock::time_point(Clock::duration(lastFrame_.load()));
}

bool CountingTarget::WaitForFrameLimit(std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    // The flag stays set, so a limit posted before this call returns true at once.
    return limitReached_.wait_for(lock, limit, [this] { return frameLimit_; });
}

}  // namespace bench
