/*
 * Posts the messages that a capture's workers send and checks what the form makes of them in its
 * labels, status list and throughput fields. Posting only queues a message; the form changes when
 * the queue is delivered, so the tests post first, then deliver, then look. Timer ticks are called
 * directly and show values that earlier messages left behind. The last test covers a port that
 * outlives its form.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FormHarness.h"
#include "capture/Messages.h"

namespace {

//! A form started without a board, so that no run of its own interferes, whose workers'
//! messages are delivered by Deliver().
struct WindowMessages : FormHarness, ::testing::Test {
    WindowMessages() {
        // Must come before FormCreate, which would otherwise find a board and start a run.
        device.mask = 0;
        form.FormCreate();
    }
    void Post(uint32_t message, uint32_t wParam, uint32_t lParam) {
        // A failed assertion here leaves only this helper, not the test that called it.
        ASSERT_TRUE(form.Port()->Post(message, wParam, lParam));
    }
    void Deliver() { events.DeliverMessages(); }
};

TEST_F(WindowMessages, FrameErrorShowsTheLatestErrorOnly) {
    // The frame index is shown in hexadecimal and the error as a signed decimal: 0xFFFFFFFF reads
    // as -1, and frame 31 as 1F.
    Post(UM_FRAMEERROR, 0, 0xFFFFFFFF);
    Deliver();
    EXPECT_EQ(RepLabel[3].Text(), "Error #-1 at 0");
    Post(UM_FRAMEERROR, 31, 121);
    Deliver();
    EXPECT_EQ(RepLabel[3].Text(), "Error #121 at 1F");
    EXPECT_EQ(StatusList.Count(), 0);
}

TEST_F(WindowMessages, SaveProgressShowsDoneOfAll) {
    Post(UM_SAVEPROGRESS, 0, 0);
    Deliver();
    EXPECT_EQ(RepLabel[4].Text(), "0/0");
    // Both counts are shown in hexadecimal: 26 is 1A and 1000 is 3E8.
    Post(UM_SAVEPROGRESS, 26, 1000);
    Deliver();
    EXPECT_EQ(RepLabel[4].Text(), "1A/3E8");
}

TEST_F(WindowMessages, FrameLimitLeavesItsLineUnselected) {
    form.LogStatus("Started.");
    Post(UM_FRAMELIMIT, 0, 0);
    Deliver();
    EXPECT_EQ(StatusList.Lines(),
              (std::vector<std::string>{"Started.", "Risk of overflow; stopping..."}));
    // The selection stays on "Started.", the line at index 0, although a newer line was added
    // below it.
    EXPECT_EQ(StatusList.Selected(), 0);
}

TEST_F(WindowMessages, FrameDoneSmoothsTheThroughputThatTheTimerShows) {
    const auto frequency = static_cast<uint32_t>(form.CounterFrequency);
    form.FirstRateSample = true;
    Post(UM_FRAMEDONE, 8192, 0xFFFFFFFF);  // dropped: the next one still counts as first
    // The second value is the elapsed counter ticks, so one full frequency means one second and
    // 8192 samples give 8192 per second. Being the first accepted sample, it is taken over
    // unsmoothed.
    Post(UM_FRAMEDONE, 8192, frequency);
    Deliver();
    EXPECT_EQ(form.Throughput, 8192.0f);
    EXPECT_FALSE(form.FirstRateSample);
    Post(UM_FRAMEDONE, 8192, frequency);
    Post(UM_FRAMEDONE, 8192, frequency / 2);
    Deliver();
    // A new rate moves the average by a hundredth of the difference. The repeated 8192 changes
    // nothing; half a second then gives 16384, and 8192 + 8192 / 100 is 8273.92, which the label
    // rounds to 8 274.
    EXPECT_EQ(form.Throughput, 8273.919921875f);
    form.DTCTimeTimer();
    EXPECT_EQ(RepLabel[0].Text(), "Throughput: 8 274 T/s");
}

TEST_F(WindowMessages, TimerKeepsThePreviousRunsThroughputUntilAFirstSample) {
    form.Throughput = 524288.0f;
    form.FirstRateSample = true;
    form.DTCTimeTimer();
    EXPECT_EQ(RepLabel[0].Text(), "Throughput: 524 288 T/s");
}

TEST_F(WindowMessages, UnknownMessagesAreIgnored) {
    Post(0x400, 1, 2);
    Deliver();
    for (const FakeLabel& label : RepLabel) EXPECT_EQ(label.Text(), "");
    EXPECT_EQ(StatusList.Count(), 0);
}

TEST_F(WindowMessages, MessagesFromAWorkerThreadArriveInOrder) {
    constexpr uint32_t kFrames = 500;
    // The thread captures its own copy of the shared port and never touches the form. Joining it
    // before delivery means all 500 messages are already queued, and the last one posted, 1F4 in
    // hexadecimal, must be the one left showing.
    std::thread worker([port = form.Port()] {
        for (uint32_t done = 1; done <= kFrames; ++done) port->Post(UM_SAVEPROGRESS, done, kFrames);
    });
    worker.join();
    EXPECT_EQ(RepLabel[4].Text(), "");  // nothing reaches the form before it dispatches
    Deliver();
    EXPECT_EQ(RepLabel[4].Text(), "1F4/1F4");
}

TEST_F(WindowMessages, WithoutARunTheTimerAsksTheBoardNothing) {
    // Input bit 0 is the run's to read: a tick with no run in progress neither reads it nor
    // starts a stop.
    device.inputBit0 = 1;
    form.DTCTimeTimer();
    EXPECT_EQ(StatusList.Count(), 0);
    EXPECT_EQ(device.CountOf("DIO_Read1"), 0u);
}

TEST_F(WindowMessages, BoardSilentSaysTheSilenceAsMeasured) {
    // Sixteen reads that each waited 100 ms are 1.6 s, not "2 s".
    const std::pair<uint32_t, const char*> cases[] = {
        {1000, "1"}, {1049, "1"}, {1600, "1.6"}, {400, "0.4"}, {12345, "12.3"}};
    // Seconds are given to one decimal, and a zero decimal is left out: 1049 ms becomes "1" and
    // 12345 ms becomes "12.3".
    for (const auto& [silentMs, seconds] : cases) {
        Post(UM_BOARDSILENT, silentMs, 121);
        Deliver();
        EXPECT_EQ(StatusList.Lines().back(), std::string("No frame could be read for ") + seconds +
                                                 " s (last error #121); stopping...");
    }
}

TEST(WindowMessagesAfterClose, PostsToAGoneWindowAreDropped) {
    // Declared outside the block so that it survives the harness; Post must then return false
    // rather than reach for the destroyed form.
    std::shared_ptr<platform::MessagePort> port;
    {
        FormHarness h;
        port = h.form.Port();
        ASSERT_TRUE(port->Post(UM_SAVEPROGRESS, 1, 2));  // queued, never delivered
    }
    EXPECT_FALSE(port->Post(UM_SAVEPROGRESS, 2, 2));
}

}  // namespace
