/*
 * Checks how messages pass from posting threads to a single consumer. Post queues a message,
 * WaitUntil blocks up to a deadline unless a post or Wake ends it sooner, and Deliver hands what
 * is queued to a handler. The tests of a blocked wait let a second thread act after 20 ms and set
 * the deadline 30 s away, so a wait that is over within 10 s was ended by that thread and not by
 * the clock.
 */
#include "platform/MessageQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using platform::MessageQueue;
using Clock = std::chrono::steady_clock;

// Runs a single Deliver and keeps the wParam of each message, so that a test sees both the order
// and the extent of one round.
std::vector<uint32_t> Delivered(MessageQueue& queue) {
    std::vector<uint32_t> got;
    queue.Deliver([&](const MessageQueue::Message& m) { got.push_back(m.wParam); });
    return got;
}

TEST(MessageQueue, HandsOverInTheOrderPostedAndOnlyWhatWasQueuedOnEntry) {
    MessageQueue queue;
    for (uint32_t k = 0; k < 3; ++k) queue.Post(0x498, k, 0);
    std::vector<uint32_t> got;
    // A handler that posts more (as a worker would meanwhile) does not keep Deliver going.
    queue.Deliver([&](const MessageQueue::Message& m) {
        got.push_back(m.wParam);
        queue.Post(0x498, 10 + m.wParam, 0);
    });
    EXPECT_EQ(got, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(Delivered(queue), (std::vector<uint32_t>{10, 11, 12}));
    EXPECT_EQ(queue.Pending(), 0u);
}

TEST(MessageQueue, AWaitEndsAtTheFirstPostAfterGatheringForABatchAtMost) {
    MessageQueue queue;
    const Clock::time_point begun = Clock::now();
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        queue.Post(0x497, 1, 0);
    });
    queue.WaitUntil(begun + std::chrono::seconds(30));
    worker.join();
    // Woken by the post, not by the far deadline.
    EXPECT_LT(Clock::now() - begun, std::chrono::seconds(10));
    EXPECT_EQ(Delivered(queue), (std::vector<uint32_t>{1}));
}

// The first round fills, waits on and empties the queue in one thread. The second wait then has to
// block afresh and be woken by a new post, which fails if emptying the queue leaves its wake-up
// state wrong.
TEST(MessageQueue, AnEmptiedQueueIsWokenAgainByTheNextPost) {
    MessageQueue queue;
    queue.Post(0x497, 1, 0);
    queue.WaitUntil(Clock::now() + std::chrono::seconds(30));
    EXPECT_EQ(Delivered(queue), (std::vector<uint32_t>{1}));
    const Clock::time_point begun = Clock::now();
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        queue.Post(0x497, 2, 0);
    });
    queue.WaitUntil(begun + std::chrono::seconds(30));
    worker.join();
    EXPECT_LT(Clock::now() - begun, std::chrono::seconds(10));
    EXPECT_EQ(Delivered(queue), (std::vector<uint32_t>{2}));
}

TEST(MessageQueue, WakeEndsAWaitWithNothingPosted) {
    MessageQueue queue;
    const Clock::time_point begun = Clock::now();
    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        queue.Wake();
    });
    queue.WaitUntil(begun + std::chrono::seconds(30));
    waker.join();
    EXPECT_LT(Clock::now() - begun, std::chrono::seconds(10));
}

TEST(MessageQueue, AnEventLoopIsWokenOncePerBatch) {
    struct Counting : MessageQueue {
        int wakes = 0;
        void WakeLoop() override { ++wakes; }
    } queue;
    queue.Post(0x497, 1, 0);
    queue.Post(0x497, 2, 0);
    EXPECT_EQ(queue.wakes, 1);  // the second joins the batch the first began
    // A loop has to go on delivering until MoreToCome says false. As long as it says true, a post
    // raises no wake, as message 3 shows below, so a loop that stopped earlier would leave that
    // message lying.
    EXPECT_TRUE(queue.MoreToCome());
    EXPECT_EQ(Delivered(queue).size(), 2u);
    queue.Post(0x497, 3, 0);
    EXPECT_EQ(queue.wakes, 1);  // a hand-over is still under way: its next round takes it
    EXPECT_TRUE(queue.MoreToCome());
    EXPECT_EQ(Delivered(queue).size(), 1u);
    EXPECT_FALSE(queue.MoreToCome());  // quiet: the next post wakes the loop again
    queue.Post(0x497, 4, 0);
    EXPECT_EQ(queue.wakes, 2);
}

}  // namespace
