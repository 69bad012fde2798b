// A capture run's three threads against the simulated board, driven in the window's order.

#include "capture/CaptureRun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "capture/FrameBuffer.h"
#include "capture/Messages.h"
#include "description/Xxh3Checksum.h"
#include "device/SimulatedBoard.h"
#include "device/SimulatedBoardSettings.h"
#include "support/Pipeline.h"
#include "support/RecordingObserver.h"
#include "support/RecordingTarget.h"
#include "support/ScriptedDevice.h"

namespace {

constexpr uint32_t kLimitMs = 60'000;

// Gives the three time limits the same generous minute, so that a slow machine does not trip them;
// only the frame limit differs between tests.
RunLimits Limits(uint32_t frameLimit) {
    RunLimits limits;
    limits.buffersMs = limits.threadEndMs = limits.saveStallMs = kLimitMs;
    limits.frameLimit = frameLimit;
    return limits;
}

// A run refers to the board, the window and the observer, so each test makes its run as a local:
// it is gone before these members are destroyed and before the destructor removes the file.
struct CaptureRunTest : ::testing::Test {
    SimulatedBoard board{SimulatedBoardSettings::Parse("unpaced,end=never")};
    RecordingTarget window;
    const std::string path = TempPath("capture-run.bin");

    CaptureRunTest() { std::filesystem::remove(path); }
    ~CaptureRunTest() override { std::filesystem::remove(path); }

    RecordingObserver observer;

    void Start(CaptureRun& run) {
        ASSERT_EQ(run.Start(observer), CaptureRun::StartResult::Started);
    }
    //! Waits until the collector holds every frame read so far.
    void AwaitCollected(CaptureRun& run) {
        // The target is read once, so frames that finish during the wait do not move it. After
        // about a minute the wait gives up without a word and leaves it to the test's own checks
        // to fail.
        const size_t done = window.Of(UM_FRAMEDONE).size();
        for (int i = 0; i < 60'000 && run.FramesCollected() < done; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // For tests in which nothing may go wrong: a single reported problem fails them. Tests that
    // expect problems call run.Stop themselves.
    void Stop(CaptureRun& run) {
        run.Stop(observer);
        EXPECT_TRUE(observer.problems.empty());
    }
};

TEST_F(CaptureRunTest, TenThousandFramesReachTheFileWithoutALostOrRepeatedSample) {
    constexpr uint32_t kFrames = 10'000;
    CaptureRun run(board, 0, path, window.port, Limits(kFrames));
    Start(run);
    ASSERT_TRUE(window.WaitFor(UM_FRAMELIMIT, 1));
    AwaitCollected(run);
    Stop(run);

    EXPECT_EQ(run.SaveResult(), CollectorThread::SaveResult::Saved);
    const std::vector<uint16_t> samples = ReadSamples(path);
    // The counter has 16 bits and repeats after 65536 samples, so losing exactly that many would
    // leave no break in it. The size check catches that case, and the counter check below catches
    // a loss and a repeat that cancel out in the size.
    ASSERT_EQ(samples.size(), size_t{kFrames} * FramePoints);
    EXPECT_EQ(FirstCounterBreak(samples), samples.size());
    EXPECT_TRUE(window.Of(UM_FRAMEERROR).empty());
    EXPECT_EQ(window.Of(UM_SAVEPROGRESS).back(),
              (RecordingTarget::Message{UM_SAVEPROGRESS, kFrames, kFrames}));
    // Bit 8 is raised only after a successful save, so it has to be high here and low after an
    // abandoned run.
    EXPECT_TRUE(board.OutputBit8());
    EXPECT_EQ(run.LiveBuffers(), 0u);
    EXPECT_FALSE(run.Stranded());
}

TEST(CaptureRunRecord, SaysWhereEachFailedAndShortFrameLeftItsGapAndWhatTheFileHolds) {
    constexpr uint32_t kFrames = 200;
    SimulatedBoard board{
        SimulatedBoardSettings::Parse("unpaced,end=never,fail-every=5,short-every=7")};
    RecordingTarget window;
    RecordingObserver observer;
    const std::string path = TempPath("record.bin");
    CaptureRun run(board, 0, path, window.port, Limits(kFrames));
    ASSERT_EQ(run.Start(observer), CaptureRun::StartResult::Started);
    ASSERT_TRUE(window.WaitFor(UM_FRAMELIMIT, 1));
    // Waits for the collector to catch up with the frames reported as done, so that the stop
    // begins with nothing still on its way to it.
    for (int i = 0; i < 60'000 && run.FramesCollected() < window.Of(UM_FRAMEDONE).size(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    run.Stop(observer);
    ASSERT_EQ(run.SaveResult(), CollectorThread::SaveResult::Saved);

    const RunRecord r = run.Record();
    const std::vector<uint16_t> samples = ReadSamples(path);
    // Every fifth of 200 reads fails, which makes 40. Failed reads count towards the frame limit,
    // so the frames read are the other 160.
    EXPECT_EQ(r.framesFailed, kFrames / 5);
    EXPECT_EQ(r.failedFrames.size(), r.framesFailed);
    EXPECT_EQ(r.framesRead + r.framesFailed, kFrames);
    EXPECT_EQ(r.framesWritten, r.framesRead);
    EXPECT_GT(r.framesShort, 0u);
    EXPECT_EQ(r.bytesInFile, samples.size() * 2);
    EXPECT_EQ(r.samplesInFile, samples.size());
    // Every break of the counter in the file lies where the record puts a gap.
    std::vector<uint64_t> gaps;
    for (const FrameNote& note : r.failedFrames) gaps.push_back(note.atSample);
    // A failed frame adds no samples, so its gap is where it would have begun. A short frame's gap
    // comes after the samples it did deliver: one that starts at sample 8192 and holds 100 leaves
    // its gap at 8292.
    for (const FrameNote& note : r.shortFrames) gaps.push_back(note.atSample + note.samples);
    for (size_t k = 1; k < samples.size(); ++k) {
        // The sum is computed as int, so the cast is what lets 65535 be followed by 0 without
        // counting as a break.
        if (samples[k] != static_cast<uint16_t>(samples[k - 1] + 1)) {
            EXPECT_NE(std::find(gaps.begin(), gaps.end(), k), gaps.end()) << "a break at " << k;
        }
    }
    EXPECT_EQ(r.failedFrames.front().frame, 4u);  // every fifth read, counted from 1
    Xxh3Checksum checksum;
    // Computed afresh from the file as read back, so the record's checksum must match the bytes on
    // disk and not just those handed to the writer.
    checksum.Update(samples.data(), samples.size() * 2);
    EXPECT_EQ(r.checksum, checksum.Hex());
    EXPECT_EQ(r.checksumAlgorithm, "XXH3-64");
    EXPECT_EQ(r.sampleClockHz, 8e6);
    EXPECT_EQ(r.boardName, "Simulated DIO board");
    EXPECT_GT(r.durationSeconds, 0.0);
}

TEST(CaptureRunRecord, AReadThatFailsOnceTheStopHasBegunIsNoLossAndEndsWhatIsKept) {
    // The board's stream being closed at the stop fails the read in progress. Nothing after
    // it is part of the capture, so it is counted apart and leaves no gap; one that fails
    // before the stop is a loss with its gap inside the file.
    constexpr uint32_t kFailing = 6;
    struct Case {
        const char* name;
        bool returnsDuringTheStop;
        uint64_t failed, failedAfterStop;
    };
    for (const Case& c :
         {Case{"FailsBeforeTheStop", false, 1, 0}, Case{"FailsDuringTheStop", true, 0, 1}}) {
        SCOPED_TRACE(c.name);
        ScriptedDevice device;
        std::atomic<bool> release{false};
        // Copied before frame is replaced; the new function calls it for the ordinary reads, and
        // going through device.frame there would call itself without end.
        auto good = device.frame;
        device.frame = [&](uint32_t read, uint32_t points, uint16_t* buffer, uint32_t* bytes) {
            // The scripted board never waits by itself; the pause keeps the capture small while
            // the test waits for its moment.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (read != kFailing) return good(read, points, buffer, bytes);
            // Holds the failing read open until the stop is under way. In the other case the
            // condition is false at once and the read fails straight away.
            while (c.returnsDuringTheStop && !release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return 1167u;
        };
        RecordingTarget window;
        RecordingObserver observer;
        const std::string path = TempPath(std::string(c.name) + ".bin");
        CaptureRun run(device, 0, path, window.port, Limits(FrameLimit));
        ASSERT_EQ(run.Start(observer), CaptureRun::StartResult::Started);
        // The failing read is under way, or frames have followed it.
        for (int i = 0; i < 60'000 && device.Reads() < kFailing + (c.returnsDuringTheStop ? 1 : 5);
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (int i = 0; i < 60'000 && run.FramesCollected() < kFailing; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Stop blocks this thread while the read is held, so another thread has to let the read
        // go. The 50 ms give the stop time to begin first; a release before it would turn the
        // failure into an ordinary loss.
        std::thread closing([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            release = true;
        });
        run.Stop(observer);
        closing.join();
        ASSERT_EQ(run.SaveResult(), CollectorThread::SaveResult::Saved);

        const RunRecord r = run.Record();
        EXPECT_EQ(r.framesFailed, c.failed);
        EXPECT_EQ(r.framesFailedAfterStop, c.failedAfterStop);
        ASSERT_EQ(r.failedFrames.size(), c.failed);
        const std::vector<uint16_t> samples = ReadSamples(path);
        EXPECT_EQ(r.samplesInFile, samples.size());
        for (const FrameNote& note : r.failedFrames) {
            // Reads 0 to 5 each delivered a full frame, so the gap lies right after six frames.
            EXPECT_EQ(note.atSample, uint64_t{kFailing} * FramePoints);
            EXPECT_LT(note.atSample, r.samplesInFile) << "a gap past the file's end";
        }
        if (c.returnsDuringTheStop) {
            EXPECT_EQ(samples.size(), uint64_t{kFailing} * FramePoints);
        }
    }
}

TEST_F(CaptureRunTest, AnAbandonedRunWritesNothingAndReleasesEveryBuffer) {
    CaptureRun run(board, 0, path, window.port, Limits(FrameLimit));
    Start(run);
    // Lets frames pile up in the run first, so that abandoning it has buffers to release.
    ASSERT_TRUE(window.WaitFor(UM_FRAMEDONE, 100));
    run.Abandon();

    // The fixture removed the path before the run, so a file found here could only have come from
    // it.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(board.OutputBit8());
    EXPECT_TRUE(window.Of(UM_SAVEPROGRESS).empty());
    EXPECT_EQ(run.LiveBuffers(), 0u);
    EXPECT_FALSE(run.Stranded());
}

TEST(CaptureRunReports, DeviceCallsThatFailAndAWorkerEndedByAnErrorAreHeardAtTheStop) {
    struct Case {
        const char* name;
        std::map<std::string, uint32_t> failWith;
        bool write1Throws;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"DeviceCalls",
         {{"DIO_StreamSetClocks", 7},
          {"DIO_StreamOpen", 5},
          {"DIO_ConfigureEx", 6},
          {"DIO_StreamClose", 8},
          {"DIO_Write1", 9}},
         false,
         // The clocks are set at the start and again at the stop.
         {"DIO_StreamSetClocks 7", "DIO_StreamOpen 5", "DIO_ConfigureEx 6", "DIO_StreamSetClocks 7",
          "DIO_StreamClose 8", "DIO_Write1 9"}},
        {"CollectorEndedByAnError", {}, true, {"failed 1: the board went away"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDevice device;
        device.failWith = c.failWith;
        // The collector calls DIO_Write1 after the file is written, so the throw ends its thread
        // at the last step, before it can report a result.
        if (c.write1Throws)
            device.onWrite1 = [] { throw std::runtime_error("the board went away"); };
        RecordingTarget window;
        RecordingObserver observer;
        RunLimits limits;
        limits.frameLimit = 4;
        CaptureRun run(device, 0, TempPath("capture.bin"), window.port, limits);
        // The run starts and reaches its frame limit even though the device calls fail; the
        // failures are collected and reach the observer by the time Stop returns.
        ASSERT_EQ(run.Start(observer), CaptureRun::StartResult::Started);
        ASSERT_TRUE(window.WaitFor(UM_FRAMELIMIT, 1));
        run.Stop(observer);
        // Compared as a whole list, so a missing problem, an extra one or a different order fails
        // the case.
        EXPECT_EQ(observer.problems, c.heard);
        if (c.write1Throws) {
            EXPECT_EQ(run.SaveResult(), CollectorThread::SaveResult::NotSaved)
                << "a collector that ended without a result has not saved";
        }
    }
}

}  // namespace
