#include "capture/SummaryThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "capture/FrameBuffer.h"
#include "capture/FramePool.h"
#include "description/SummaryBuilder.h"
#include "device/SignalPattern.h"

namespace {

constexpr uint32_t kFrameSamples = 8192;

//! Frames of a uart line, frame by frame; the last one short.
class SummaryPass : public ::testing::Test {
protected:
    ~SummaryPass() override {
        for (uint16_t* frame : frames_) pool_.Release(frame);
    }

    void Make(size_t count, uint32_t lastSamples) {
        SignalPattern pattern(SignalPattern::Kind::Uart, 8000000, 25, 115200);
        for (size_t k = 0; k < count; ++k) {
            uint16_t* frame = pool_.Make();
            const uint32_t samples = k + 1 == count ? lastSamples : kFrameSamples;
            pattern.Fill(frame, next_, samples);
            FrameBuffer::SampleCount(frame) = samples;
            next_ += samples;
            frames_.push_back(frame);
        }
    }

    //! What a builder fed the frames first to end - 1 directly makes.
    SampleSummary Direct(size_t first, size_t end) {
        SummaryBuilder builder;
        for (size_t k = first; k < end; ++k)
            builder.Update(frames_[k], FrameBuffer::SampleCount(frames_[k]));
        return builder.Finish();
    }

    FramePool pool_{kFrameSamples};
    std::vector<uint16_t*> frames_;
    uint64_t next_ = 0;
};

// Handed over in batches of any size, the frames are summed up in order as a builder fed them
// directly sums them up, and every one comes back.
TEST_F(SummaryPass, SumsUpTheFramesInOrderAndGivesEachBack) {
    Make(200, 77);
    SummaryThread thread;
    const size_t sizes[] = {1, 64, 3, 100, 32};
    size_t at = 0;
    for (size_t k = 0; at < frames_.size(); ++k) {
        const size_t count = std::min(sizes[k % std::size(sizes)], frames_.size() - at);
        ASSERT_TRUE(thread.Take({frames_.data() + at, count}));
        at += count;
    }
    const std::optional<SampleSummary> summary = thread.Finish();
    ASSERT_TRUE(summary.has_value());
    EXPECT_EQ(*summary, Direct(0, frames_.size()));
    std::vector<uint16_t*> back;
    thread.TakeDone(back);
    EXPECT_EQ(back, frames_);
}

// Past its bound the writer waits for the pass rather than lose the file's summary (a run
// faster than any board is held to the pass's pace); a batch larger than the bound goes in
// once nothing else is held. The summary is whole.
TEST_F(SummaryPass, PastItsBoundTheWriterWaitsAndTheSummaryIsWhole) {
    Make(8, kFrameSamples);
    SummaryThread thread(2);
    ASSERT_TRUE(thread.Take({frames_.data(), 2}));
    ASSERT_TRUE(thread.Take({frames_.data() + 2, 1})) << "three frames held would pass two";
    ASSERT_TRUE(thread.Take({frames_.data() + 3, 5})) << "five alone pass two";
    EXPECT_EQ(thread.Finish(), Direct(0, 8));
    std::vector<uint16_t*> back;
    thread.TakeDone(back);
    EXPECT_EQ(back, frames_);
}

// Ended with frames still queued (the run's end after a failure), it still gives them back.
TEST_F(SummaryPass, GivesBackWhatItHoldsWhenEnded) {
    Make(300, kFrameSamples);
    std::vector<uint16_t*> back;
    {
        SummaryThread thread;
        ASSERT_TRUE(thread.Take(frames_));
        thread.TellToEnd();
        thread.WaitFor();
        thread.TakeDone(back);
    }
    std::sort(back.begin(), back.end());
    std::vector<uint16_t*> all = frames_;
    std::sort(all.begin(), all.end());
    EXPECT_EQ(back, all);
}

}  // namespace
