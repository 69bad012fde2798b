// A capture run's three threads against the simulated board, driven in the window's order.

#include "capture/CaptureRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "capture/FrameBuffer.h"
#include "capture/Messages.h"
#include "device/SimulatedBoard.h"
#include "device/SimulatedBoardSettings.h"
#include "support/Pipeline.h"
#include "support/RecordingTarget.h"

namespace {

constexpr uint32_t kLimitMs = 60'000;

struct CaptureRunTest : ::testing::Test {
    SimulatedBoard board{SimulatedBoardSettings::Parse("unpaced,end=never")};
    RecordingTarget window;
    const std::string path = TempPath("capture-run.bin");

    CaptureRunTest() { std::filesystem::remove(path); }
    ~CaptureRunTest() override { std::filesystem::remove(path); }

    void OpenStream() {
        double readHz = 0.0;
        double writeHz = 0.0;
        board.DIO_StreamSetClocks(0, &readHz, &writeHz);
        board.DIO_StreamOpen(0, kTrueFlag);
    }
    void Start(CaptureRun& run) {
        run.CreateWriteThread();
        run.CreateReadThread();
        run.CreateStreamThread();
        ASSERT_EQ(run.WaitForBuffers(kLimitMs), CaptureRun::Stock::Ready);
        run.ResumeStreamThread();
    }
    //! Waits until the collector holds every frame read so far.
    void AwaitCollected(CaptureRun& run) {
        const size_t done = window.Of(UM_FRAMEDONE).size();
        for (int i = 0; i < 60'000 && run.ReadThread()->Collected() < done; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void Stop(CaptureRun& run) {
        run.TerminateReadThread();
        run.StrobeReadThread();
        ASSERT_TRUE(run.ReadThreadEnded(kLimitMs));
        run.TerminateStreamThread();
        ASSERT_TRUE(run.WaitForStreamThread(kLimitMs));
        run.FreeStreamThread();
        board.DIO_StreamClose(0);
        ASSERT_TRUE(run.StopWriteThread(kLimitMs));
        ASSERT_TRUE(run.StopReadThread(kLimitMs));
    }
};

TEST_F(CaptureRunTest, TenThousandFramesReachTheFileWithoutALostOrRepeatedSample) {
    constexpr uint32_t kFrames = 10'000;
    OpenStream();
    CaptureRun run(board, 0, path, window.port, kFrames);
    Start(run);
    ASSERT_TRUE(window.WaitFor(UM_FRAMELIMIT, 1));
    AwaitCollected(run);
    Stop(run);

    EXPECT_EQ(run.SaveResult(), TReadThread::SaveResult::Saved);
    const std::vector<uint16_t> samples = ReadSamples(path);
    ASSERT_EQ(samples.size(), size_t{kFrames} * FramePoints);
    EXPECT_EQ(FirstCounterBreak(samples), samples.size());
    EXPECT_TRUE(window.Of(UM_FRAMEERROR).empty());
    EXPECT_EQ(window.Of(UM_SAVEPROGRESS).back(), (RecordingTarget::Message{UM_SAVEPROGRESS, kFrames, kFrames}));
    EXPECT_TRUE(board.OutputBit8());
    EXPECT_EQ(run.LiveBuffers(), 0u);
    EXPECT_FALSE(run.Stranded());
}

TEST_F(CaptureRunTest, AnAbandonedRunWritesNothingAndReleasesEveryBuffer) {
    OpenStream();
    CaptureRun run(board, 0, path, window.port);
    Start(run);
    ASSERT_TRUE(window.WaitFor(UM_FRAMEDONE, 100));
    run.Abandon(kLimitMs);

    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(board.OutputBit8());
    EXPECT_TRUE(window.Of(UM_SAVEPROGRESS).empty());
    EXPECT_EQ(run.LiveBuffers(), 0u);
    EXPECT_FALSE(run.Stranded());
}

}  // namespace
