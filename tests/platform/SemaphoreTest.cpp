/*
 * Checks a counting semaphore with a maximum: Release adds to the count or is refused as a whole,
 * and Wait takes one or gives up when its timeout ends.
 */
#include "platform/Semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using platform::Semaphore;

TEST(Semaphore, RefusesAReleasePastItsMaximumAndKeepsItsCount) {
    Semaphore s(30, 32);
    EXPECT_TRUE(s.Release(2));
    EXPECT_EQ(s.Count(), 32u);
    EXPECT_FALSE(s.Release(1));
    EXPECT_EQ(s.Count(), 32u);

    Semaphore t(31, 32);
    EXPECT_FALSE(t.Release(2)) << "a release of two that would pass the maximum is refused whole";
    EXPECT_EQ(t.Count(), 31u);
}

TEST(Semaphore, ZeroTimeoutPollsAndShortTimeoutsExpire) {
    Semaphore s(1, 2);
    EXPECT_TRUE(s.Wait(0));
    EXPECT_FALSE(s.Wait(0));
    EXPECT_FALSE(s.Wait(5));
    EXPECT_EQ(s.Count(), 0u);
}

TEST(Semaphore, AReleaseWakesAnInfiniteWaiter) {
    Semaphore s(0, 1);
    std::atomic<bool> woke{false};
    std::thread waiter([&] {
        s.Wait(platform::kInfinite);
        woke = true;
    });
    // This may run before or after the waiter begins to wait. Either way the waiter takes the one
    // unit, so the count ends at 0.
    s.Release();
    waiter.join();
    EXPECT_TRUE(woke);
    EXPECT_EQ(s.Count(), 0u);
}

TEST(Semaphore, RejectsAnInitialCountAboveItsMaximum) {
    EXPECT_THROW(Semaphore(3, 2), std::invalid_argument);
}
