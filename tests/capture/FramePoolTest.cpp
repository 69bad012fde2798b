/*
 * Exercises the pool by what it hands out and by its counts: Made for buffers created, Live for
 * those handed out and not yet returned, Regions for the blocks they are carved from. Release
 * gives a buffer up, while Recycle keeps it waiting, contents intact, for TakeRecycled or Make.
 * Each test ends with nothing live.
 */
#include "capture/FramePool.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

TEST(FramePool, BuffersAreZeroFilledSeparateAndTheirMemoryGoesBackOnceAllAreReleased) {
    FramePool pool(FramePoints, SIZE_MAX, 4);
    std::vector<uint16_t*> buffers;
    for (int i = 0; i < 10; ++i) {
        uint16_t* b = pool.Make();
        ASSERT_EQ(FrameBuffer::SampleCount(b), 0u);
        for (int k = 0; k < FramePoints; ++k) ASSERT_EQ(b[k], 0) << "buffer " << i;
        // Fill it whole; a neighbour's header or samples must not change.
        FrameBuffer::SampleCount(b) = 0xFFFFFFFF;
        std::fill(b, b + FramePoints, uint16_t{0xFFFF});
        buffers.push_back(b);
    }
    // At four buffers a region, ten fill two regions and take two places of a third.
    EXPECT_EQ(pool.Regions(), 3u);
    // Release out of order, as failed frames and the collector do.
    for (size_t i = 1; i < buffers.size(); i += 2) pool.Release(buffers[i]);
    for (size_t i = 0; i < buffers.size(); i += 2) pool.Release(buffers[i]);
    EXPECT_EQ(pool.Live(), 0u);
    EXPECT_EQ(pool.Regions(), 1u) << "the region still being carved stays until the pool goes";
}

TEST(FramePool, FailsLikeExhaustedMemoryPastItsBudget) {
    FramePool pool(FramePoints, 2);
    uint16_t* a = pool.Make();
    uint16_t* b = pool.Make();
    EXPECT_THROW(pool.Make(), std::bad_alloc);
    pool.Release(a);
    pool.Release(b);
    // Null is accepted and must not lower the live count.
    pool.Release(nullptr);
    EXPECT_EQ(pool.Live(), 0u);
}

TEST(FramePool, HandsRecycledBuffersOutAgainLastFirstWithoutMakingOrLosingAny) {
    FramePool pool(FramePoints, 3);
    uint16_t* a = pool.Make();
    uint16_t* b = pool.Make();
    b[0] = 7;
    pool.Recycle(a);
    pool.Recycle(b);
    EXPECT_EQ(pool.Live(), 0u) << "a recycled buffer is not live while it waits";
    EXPECT_EQ(pool.TakeRecycled(), b) << "the one written last is handed out first";
    EXPECT_EQ(b[0], 7) << "as it was";
    // Make prefers a waiting buffer to a new one, so Made stays at 2.
    EXPECT_EQ(pool.Make(), a);
    EXPECT_EQ(pool.TakeRecycled(), nullptr);
    EXPECT_EQ(pool.Made(), 2u);
    EXPECT_EQ(pool.Live(), 2u);
    // Four hand-outs so far, but only two buffers made of the three allowed.
    uint16_t* c = pool.Make();  // the budget counts buffers made, not handed out
    pool.Release(a);
    pool.Release(b);
    pool.Release(c);
    EXPECT_EQ(pool.Live(), 0u);
}
