/*
 * Drives a BufferRing from one thread with numbered made-up pointers, so that order, an empty take
 * and a closed ring can be checked without real buffers.
 */
#include "capture/BufferRing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// Doubling n keeps the address aligned for uint16_t, and halving it gives n back; the pointer must
// never be dereferenced.
uint16_t* Ref(uintptr_t n) { return reinterpret_cast<uint16_t*>(n * 2); }
}  // namespace

TEST(BufferRing, KeepsOrderAcrossTheIndexWrapAt256) {
    BufferRing ring(512);
    std::vector<uintptr_t> taken;
    // Stay 200 ahead of the consumer so both indices wrap several times.
    uintptr_t next = 1;
    for (; next <= 200; ++next) ASSERT_TRUE(ring.Put(Ref(next)));
    for (; next <= 1000; ++next) {
        ASSERT_TRUE(ring.Put(Ref(next)));
        // Storing 201 takes 1, and so on up to 800, which leaves 801 to 1000 for the loop below.
        taken.push_back(reinterpret_cast<uintptr_t>(ring.Take()) / 2);
    }
    while (ring.FilledSlots.Wait(0)) taken.push_back(reinterpret_cast<uintptr_t>(ring.Remove()) / 2);
    ASSERT_EQ(taken.size(), 1000u);
    for (size_t i = 0; i < taken.size(); ++i) ASSERT_EQ(taken[i], i + 1);
}

TEST(BufferRing, AWakeUpWithoutAReferenceTakesNothing) {
    BufferRing ring(4);
    // A count with no reference stored behind it.
    ring.FilledSlots.Release();
    EXPECT_EQ(ring.Take(), nullptr);
    ring.Put(Ref(7));
    EXPECT_EQ(ring.Take(), Ref(7)) << "the empty take must not have moved TakeIndex";
}

TEST(BufferRing, AClosedRingRefusesStoresAndDrainHandsBackWhatIsLeft) {
    BufferRing ring(8);
    ring.Put(Ref(1));
    ring.Put(Ref(2));
    EXPECT_EQ(ring.Take(), Ref(1));
    ring.Close();
    EXPECT_FALSE(ring.Put(Ref(3)));
    std::vector<uint16_t*> drained;
    ring.Drain([&](uint16_t* r) { drained.push_back(r); });
    EXPECT_EQ(drained, std::vector<uint16_t*>{Ref(2)});
}
