#include "capture/AcquisitionThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "capture/Messages.h"
#include "support/Pipeline.h"
#include "support/ScriptedDevice.h"

using Message = RecordingTarget::Message;

namespace {

//! Runs the acquisition thread until it stops itself at frameLimit, then stops the rest.
void RunToFrameLimit(Pipeline& pipeline) {
    ASSERT_TRUE(pipeline.Start());
    ASSERT_TRUE(pipeline.window.WaitFor(UM_FRAMELIMIT, 1));
    ASSERT_TRUE(pipeline.run->AcquisitionEnded(60'000));
    pipeline.AwaitCollected();
    pipeline.Stop();
}

std::vector<uint32_t> WParams(const std::vector<Message>& messages) {
    std::vector<uint32_t> result;
    for (const Message& m : messages) result.push_back(m.wParam);
    return result;
}

}  // namespace

TEST(Acquisition, FailedFramesAreReportedCountedAndNeverCollected) {
    ScriptedDevice device;
    auto good = device.frame;
    device.frame = [&](uint32_t read, uint32_t points, uint16_t* buffer, uint32_t* bytes) {
        if (read % 3 == 2) {
            *bytes = 0;
            return 121u;
        }
        return good(read, points, buffer, bytes);
    };
    const std::string path = TempPath("capture.bin");
    Pipeline pipeline(device, path, {.frameLimit = 9});
    RunToFrameLimit(pipeline);

    const auto errors = pipeline.window.Of(UM_FRAMEERROR);
    EXPECT_EQ(WParams(errors), (std::vector<uint32_t>{2, 5, 8}));
    for (const Message& m : errors) EXPECT_EQ(m.lParam, 121u);
    EXPECT_EQ(WParams(pipeline.window.Of(UM_FRAMEDONE)), std::vector<uint32_t>(6, 8192));
    EXPECT_EQ(pipeline.window.Of(UM_FRAMELIMIT).size(), 1u);
    EXPECT_EQ(device.Reads(), 9u) << "failed frames count towards the limit";
    EXPECT_EQ(ReadSamples(path).size(), 6u * 8192) << "only the good frames are collected";
    EXPECT_EQ(pipeline.run->LiveBuffers(), 0u) << "a failed frame's buffer is released, not leaked";
}

TEST(Acquisition, ClearsTheFifoOnceBeforeTheFirstReadEvenWhenThatReadFails) {
    ScriptedDevice device;
    auto good = device.frame;
    device.frame = [&](uint32_t read, uint32_t points, uint16_t* buffer, uint32_t* bytes) {
        return read == 0 ? 31u : good(read, points, buffer, bytes);
    };
    Pipeline pipeline(device, TempPath("capture.bin"), {.frameLimit = 4});
    RunToFrameLimit(pipeline);

    const auto calls = device.Calls();
    const auto clear = std::find(calls.begin(), calls.end(), "VELMOR_ClearFIFO");
    const auto read = std::find(calls.begin(), calls.end(), "DIO_StreamFrame");
    EXPECT_EQ(device.CountOf("VELMOR_ClearFIFO"), 1u);
    EXPECT_LT(clear, read);
    EXPECT_EQ(pipeline.window.Of(UM_FRAMEERROR), (std::vector<Message>{{UM_FRAMEERROR, 0, 31}}));
}

TEST(Acquisition, SampleCountFollowsTheByteCountAndRefusesMoreThanABufferHolds) {
    struct Case {
        uint32_t bytes;
        std::vector<Message> expected;  //!< Frame reports, ticks as 0
        uint32_t samplesInFile;
    };
    const Case cases[] = {
        // An odd count keeps the whole samples, and the lost half sample shows as an error.
        {2 * 8192 - 1,
         {{UM_FRAMEDONE, 8191, 0}, {UM_FRAMEERROR, 0, kFrameErrorOddByteCount}},
         8191},
        {200, {{UM_FRAMEDONE, 100, 0}}, 100},
        {2 * 8192 + 2, {{UM_FRAMEERROR, 0, kFrameErrorOversized}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        ScriptedDevice device;
        device.frame = [&](uint32_t, uint32_t, uint16_t*, uint32_t* bytes) {
            *bytes = c.bytes;
            return 0u;
        };
        const std::string path = TempPath("capture.bin");
        Pipeline pipeline(device, path, {.frameLimit = 1});
        RunToFrameLimit(pipeline);
        std::vector<Message> reports;
        for (Message m : pipeline.window.All()) {
            if (m.id == UM_FRAMEDONE) m.lParam = 0;  // ticks vary
            if (m.id == UM_FRAMEDONE || m.id == UM_FRAMEERROR) reports.push_back(m);
        }
        EXPECT_EQ(reports, c.expected);
        EXPECT_EQ(ReadSamples(path).size(), c.samplesInFile);
    }
}

TEST(Acquisition, StopsByItselfOnceNoFrameCouldBeReadForASecondAndSixteenReadsInARow) {
    struct Case {
        const char* name;
        uint32_t frameLimit;
        uint32_t failEvery;     //!< Read n fails when n % failEvery == failEvery - 1; 1: all
        int readMs;             //!< How long each read takes
        bool silent;            //!< Expected: stopped for silence rather than at the frame limit
        bool external = false;  //!< The board runs on an external clock (reports 0 Hz)
    };
    const Case cases[] = {
        // A board that is gone: every read fails at once.
        {"EveryReadFails", FrameLimit, 1, 1, true},
        // At the frame limit the silence is still the reason given, however short it was.
        {"EveryReadFailsUpToTheFrameLimit", 40, 1, 0, true},
        // Errors among frames that do arrive never stop the run.
        {"FramesStillArriveBetweenErrors", 400, 2, 3, false},
        // Over a second of failures, but fewer than sixteen reads: a slow board, not a gone one.
        {"FewerThanSixteenSlowFailures", 14, 1, 80, false},
        // An external clock that pauses: reads wait, time out and deliver nothing. The board
        // waits for its clock; over a second and sixteen reads later the run still goes on.
        {"ExternalClockThatPauses", 20, 1, 60, false, true},
        // On an external clock too, reads that fail at once are a board that is gone...
        {"ExternalClockBoardGone", FrameLimit, 1, 0, true, true},
        // ...and with the board's own clock a read that waits in vain is no pause.
        {"InternalClockReadsThatWaitInVain", 20, 1, 60, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDevice device;
        if (c.external) device.readHz = 0.0;
        auto good = device.frame;
        device.frame = [&](uint32_t read, uint32_t points, uint16_t* buffer, uint32_t* bytes) {
            std::this_thread::sleep_for(std::chrono::milliseconds(c.readMs));
            if (read % c.failEvery == c.failEvery - 1) return 1167u;
            return good(read, points, buffer, bytes);
        };
        Pipeline pipeline(device, TempPath("capture.bin"), {.frameLimit = c.frameLimit});
        ASSERT_TRUE(pipeline.Start());
        ASSERT_TRUE(pipeline.run->AcquisitionEnded(60'000)) << "it stops by itself";
        pipeline.Stop();
        const auto silence = pipeline.window.Of(UM_BOARDSILENT);
        EXPECT_EQ(silence.size(), c.silent ? 1u : 0u);
        EXPECT_EQ(pipeline.window.Of(UM_FRAMELIMIT).size(), c.silent ? 0u : 1u);
        const bool waited = c.external && c.readMs >= int{AcquisitionThread::WaitedReadMs};
        // Waiting is said now and then, and costs the capture nothing.
        EXPECT_EQ(pipeline.window.Of(UM_CLOCKWAIT).empty(), !waited);
        if (waited) {
            EXPECT_TRUE(pipeline.window.Of(UM_FRAMEERROR).empty());
            EXPECT_EQ(pipeline.run->Record().framesFailed, 0u);
        }
        if (!silence.empty()) {
            EXPECT_EQ(silence[0].lParam, 1167u) << "the last read's error";
            EXPECT_GE(device.Reads(), AcquisitionThread::SilentReads);
            if (c.frameLimit == FrameLimit) {
                EXPECT_GE(silence[0].wParam, AcquisitionThread::SilenceMs);
            }
        }
    }
}

TEST(Acquisition, ATerminateDuringABlockedReadEndsRightAfterThatFrameIsHandedOn) {
    ScriptedDevice device;
    auto good = device.frame;
    std::atomic<bool> blocked{false};
    std::atomic<bool> release{false};
    device.frame = [&](uint32_t read, uint32_t points, uint16_t* buffer, uint32_t* bytes) {
        if (read == 3) blocked = true;
        while (read == 3 && !release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return good(read, points, buffer, bytes);
    };
    const std::string path = TempPath("capture.bin");
    Pipeline pipeline(device, path);
    ASSERT_TRUE(pipeline.Start());
    for (int i = 0; i < 60'000 && !blocked; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    pipeline.run->EndAcquisition();
    EXPECT_FALSE(pipeline.run->AcquisitionEnded(20)) << "the read in progress is not cut short";
    release = true;
    ASSERT_TRUE(pipeline.run->AcquisitionEnded(60'000));
    pipeline.AwaitCollected();
    pipeline.Stop();
    EXPECT_EQ(device.Reads(), 4u);
    const auto samples = ReadSamples(path);
    EXPECT_EQ(samples.size(), 4u * 8192);
    EXPECT_EQ(FirstCounterBreak(samples), samples.size());
}

TEST(Acquisition, AShortFrameReadAfterTheCollectorStoppedIsNoShortFrameOfTheCapture) {
    // The read in progress at the stop returns only once the collector has written the file:
    // its frame is not kept, so neither is it a short frame kept as delivered.
    struct ReleaseWhenAwaited : RecordingObserver {
        std::atomic<bool> release{false};
        void OnStep(Step step) override {
            RecordingObserver::OnStep(step);
            if (step == Step::WaitingForAcquisition) release = true;
        }
    } observer;
    ScriptedDevice device;
    auto good = device.frame;
    std::atomic<bool> blocked{false};
    device.frame = [&](uint32_t read, uint32_t points, uint16_t* buffer, uint32_t* bytes) {
        if (read == 3) blocked = true;
        while (read == 3 && !observer.release) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const uint32_t result = good(read, points, buffer, bytes);
        if (read == 3) *bytes = 200;
        return result;
    };
    Pipeline pipeline(device, TempPath("capture.bin"));
    ASSERT_TRUE(pipeline.Start());
    for (int i = 0; i < 60'000 && !blocked; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    pipeline.AwaitCollected();
    pipeline.run->Stop(observer);

    const RunRecord record = pipeline.run->Record();
    EXPECT_EQ(record.framesRead, 4u);
    EXPECT_EQ(record.framesWritten, 3u);
    EXPECT_EQ(record.framesShort, 0u);
    EXPECT_TRUE(record.shortFrames.empty());
}

TEST(Acquisition, TicksThatDoNotFitIn32BitsAreMarked) {
    const std::pair<int64_t, uint32_t> cases[] = {
        {0, 0},
        {10'000'000, 10'000'000},
        {0xFFFFFFFF, 0xFFFFFFFF},
        {int64_t{1} << 32, 0xFFFFFFFF},
        {-1, 0xFFFFFFFF},  // a negative interval keeps its low 32 bits
        {-2, 0xFFFFFFFE},
    };
    for (const auto& [elapsed, ticks] : cases)
        EXPECT_EQ(AcquisitionThread::TicksOf(elapsed), ticks);
}
