#include "capture/AllocatorThread.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "capture/Messages.h"
#include "support/RecordingTarget.h"

namespace {

//! Waits until the allocator has `ready` buffers in its ring. A reading can come out low for
//! a moment (on Windows a count is read by taking one and giving it back, and the allocator
//! reads it too), never high, so one reading of `ready` is the answer.
bool SettlesAt(const AllocatorThread& writer, uint32_t ready) {
    for (int i = 0; i < 20'000; ++i) {
        if (writer.Ready() == ready) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

bool AllZero(uint16_t* samples, uint32_t points) {
    if (FrameBuffer::SampleCount(samples) != 0) return false;
    for (uint32_t i = 0; i < points; ++i)
        if (samples[i] != 0) return false;
    return true;
}

struct Allocator : ::testing::Test {
    RecordingTarget window;
    FramePool pool;
    std::unique_ptr<AllocatorThread> writer = std::make_unique<AllocatorThread>(pool, window.port);

    // A test that failed before stopping the allocator must end, not wait for it forever.
    ~Allocator() override {
        if (writer) StopAndFree();
    }

    void StopAndFree() {
        writer->Terminate();
        writer->FreeSlots.Release();
        ASSERT_TRUE(writer->WaitForEnd(60'000));
        writer.reset();
    }
};

}  // namespace

TEST_F(Allocator, MakesThirtyZeroFilledBuffersThenOneForEachTake) {
    writer->Resume();
    ASSERT_TRUE(writer->WaitUntilStocked(60'000));
    ASSERT_TRUE(SettlesAt(*writer, 30));
    EXPECT_EQ(writer->FreeSlots.Count(), 0u);
    EXPECT_EQ(pool.Made(), 30u);

    std::vector<uint16_t*> taken;
    for (int i = 0; i < 300; ++i) {  // past the 8-bit index wrap
        taken.push_back(writer->Take());
        writer->FreeSlots.Release();
    }
    ASSERT_TRUE(SettlesAt(*writer, 30));
    EXPECT_EQ(pool.Made(), 330u);
    for (uint16_t* buffer : taken) {
        ASSERT_TRUE(AllZero(buffer, FramePoints));
        pool.Release(buffer);
    }
    StopAndFree();
    EXPECT_EQ(pool.Live(), 0u) << "buffers left in the ring are released with the thread";
    EXPECT_TRUE(window.All().empty());
}

TEST_F(Allocator, AStopWhileWaitingMakesNoFurtherBuffer) {
    writer->Resume();
    ASSERT_TRUE(SettlesAt(*writer, 30));
    StopAndFree();
    EXPECT_EQ(pool.Made(), 30u);
}

TEST(AllocatorFailure, TellsTheWindowAndTheTakerInsteadOfLeavingItWaiting) {
    RecordingTarget window;
    FramePool pool(FramePoints, 5);
    AllocatorThread writer(pool, window.port);
    writer.Resume();
    ASSERT_TRUE(writer.WaitForEnd(60'000)) << "the allocator ends when it can make no more";
    EXPECT_EQ(window.All(), (std::vector<RecordingTarget::Message>{{UM_ALLOCFAILED, 5, 0}}));
    for (int i = 0; i < 5; ++i) pool.Release(writer.Take());
    EXPECT_EQ(writer.Take(), nullptr);
    EXPECT_EQ(writer.Take(), nullptr) << "every later take sees the failure too";
    EXPECT_EQ(pool.Live(), 0u);
}
