#include "capture/CollectorThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <thread>
#include <tuple>

#ifndef _WIN32
#include <sys/resource.h>
#include <csignal>
#endif

#include "capture/AcquisitionThread.h"
#include "capture/AllocatorThread.h"
#include "capture/CaptureRun.h"
#include "capture/Messages.h"
#include "support/Pipeline.h"
#include "support/ScriptedDevice.h"

using Message = RecordingTarget::Message;

namespace {

void WriteFile(const std::string& path, size_t bytes) {
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

std::vector<Message> Progress(const RecordingTarget& window) {
    return window.Of(UM_SAVEPROGRESS);
}

//! A collector on its own, fed by hand: the acquisition side without its thread.
struct Collector : ::testing::Test {
    ScriptedDevice device;
    RecordingTarget window;
    FramePool pool{16};
    std::string path = TempPath("capture.bin");
    CaptureFile file;
    std::unique_ptr<CollectorThread> reader;
    size_t handed = 0;

    void Make(bool save = true) {
        handed = 0;
        file.Open(path);
        reader = std::make_unique<CollectorThread>(pool, device, 0, file, window.port, 4);
        reader->SaveToFile = save;
        reader->Resume();
    }
    void Hand(uint32_t sampleCount, uint16_t firstValue) {
        uint16_t* buffer = pool.Make();
        for (uint32_t i = 0; i < pool.Points(); ++i)
            buffer[i] = static_cast<uint16_t>(firstValue + i);
        FrameBuffer::SampleCount(buffer) = sampleCount;
        ASSERT_TRUE(reader->Hand(buffer));
        ++handed;
    }
    void Stop(bool awaitCollected = true) {
        // Let the collector take what was handed before telling it to stop, as a live run does.
        for (int i = 0; awaitCollected && i < 10'000 && reader->Collected() < handed; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        reader->Terminate();
        reader->Strobe(42);
        ASSERT_TRUE(reader->WaitForEnd(60'000));
        reader.reset();
        EXPECT_EQ(pool.Live(), 0u) << "every buffer is released once the collector is freed";
    }
};

//! The three threads on their own, without a run around them, so that a test can start the
//! collector late or hold it up (no run does either). The file is the test's to open.
struct HandBuiltRun {
    HandBuiltRun(ScriptedDevice& device, size_t collectCapacity)
        : reader(pool, device, 0, file, window.port, collectCapacity),
          stream(device, 0, writer, reader, pool, window.port) {}

    //! The stop's order: the collector, then the acquisition thread, then the allocator.
    void Stop() {
        reader.Terminate();
        reader.Strobe(CaptureRun::StrobeCount);
        reader.WaitFor();
        stream.Terminate();
        stream.WaitFor();
        writer.Terminate();
        writer.FreeSlots.Release();
        writer.WaitFor();
    }

    RecordingTarget window;
    FramePool pool;
    CaptureFile file;
    AllocatorThread writer{pool, window.port};
    CollectorThread reader;
    AcquisitionThread stream;
};

}  // namespace

TEST_F(Collector, WritesTheFramesInOrderWithProgressThenRaisesOutputBit8) {
    Make();
    Hand(16, 0);
    Hand(5, 16);  // a short frame contributes only its own samples
    Hand(16, 21);
    Stop();
    EXPECT_EQ(Progress(window), (std::vector<Message>{{UM_SAVEPROGRESS, 0, 3},
                                                      {UM_SAVEPROGRESS, 1, 3},
                                                      {UM_SAVEPROGRESS, 2, 3},
                                                      {UM_SAVEPROGRESS, 3, 3}}));
    const auto samples = ReadSamples(path);
    EXPECT_EQ(samples.size(), 16u + 5 + 16);
    EXPECT_EQ(FirstCounterBreak(samples), samples.size());
    EXPECT_TRUE(device.outputBit8);
    EXPECT_EQ(device.CountOf("DIO_Write1"), 1u);
}

TEST_F(Collector, KeepsEveryFrameHandedOnBeforeTheStopEvenWhileResting) {
    Make();
    // Fewer than wake it, handed on just before the stop: the collector is resting meanwhile.
    for (uint16_t n = 0; n < 5; ++n) Hand(16, static_cast<uint16_t>(16 * n));
    Stop(false);
    const auto samples = ReadSamples(path);
    EXPECT_EQ(samples.size(), 5u * 16);
    EXPECT_EQ(FirstCounterBreak(samples), samples.size());
}

TEST_F(Collector, GivesEachFrameBackOnceItIsWritten) {
    // More than one write's worth of frames (64 frames of FramePoints samples each).
    constexpr uint32_t kFrames = 150;
    Make();
    for (uint32_t n = 0; n < kFrames; ++n) Hand(16, static_cast<uint16_t>(16 * n));
    std::vector<size_t> liveAt;  // buffers still held when each progress message is posted
    window.onPost = [&](const Message& m) {
        if (m.id == UM_SAVEPROGRESS) liveAt.push_back(pool.Live());
    };
    Stop(false);
    ASSERT_EQ(liveAt.size(), kFrames + 1);
    EXPECT_EQ(liveAt[0], kFrames);
    EXPECT_LT(liveAt[kFrames - 1], kFrames) << "the frames written before the last write are back";
    EXPECT_EQ(liveAt[kFrames], 0u) << "all are back before the final progress message";
    EXPECT_EQ(ReadSamples(path).size(), kFrames * 16u);
}

TEST_F(Collector, AnEmptyCaptureGivesAnEmptyFileOneProgressMessageAndBit8) {
    WriteFile(path, 1000);  // a longer old file is replaced, not partly overwritten
    Make();
    Stop();
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    EXPECT_EQ(Progress(window), (std::vector<Message>{{UM_SAVEPROGRESS, 0, 0}}));
    EXPECT_TRUE(device.outputBit8);
}

TEST_F(Collector, ACaptureThatCannotBeSavedIsReportedAndLeavesBit8Low) {
    struct Case {
        std::string path;
        SaveStage stage;
        uint32_t error;  // as errno; Windows has codes of its own
        size_t progress;
    };
    std::vector<Case> cases = {
        {"", SaveStage::Create, ENOENT, 0},
        {TempPath("no/such/folder/capture.bin"), SaveStage::Create, ENOENT, 0},
    };
    if (std::filesystem::exists("/dev/full"))
        cases.push_back({"/dev/full", SaveStage::Write, ENOSPC, 2});  // posted before the write
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        window.port->Detach();
        RecordingTarget fresh;
        path = c.path;
        file.Open(path);
        reader = std::make_unique<CollectorThread>(pool, device, 0, file, fresh.port, 4);
        handed = 0;
        reader->SaveToFile = true;
        reader->Resume();
        Hand(16, 0);
        Hand(16, 16);
        Stop();
        const auto failures = fresh.Of(UM_SAVEFAILED);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].wParam, static_cast<uint32_t>(c.stage));
#ifdef _WIN32
        EXPECT_NE(failures[0].lParam, 0u);
#else
        EXPECT_EQ(failures[0].lParam, c.error);
#endif
        EXPECT_EQ(Progress(fresh).size(), c.progress) << "no progress claims completion";
        EXPECT_FALSE(device.outputBit8);
    }
}

#ifndef _WIN32
TEST_F(Collector, AWriteThatFailsPartWayGivesEveryFrameBackOnce) {
    // A file size limit makes the second write fail after the first has gone out.
    struct FileSizeLimit {
        rlimit previous{};
        void (*previousHandler)(int) = ::signal(SIGXFSZ, SIG_IGN);
        explicit FileSizeLimit(rlim_t bytes) {
            ::getrlimit(RLIMIT_FSIZE, &previous);
            const rlimit limit{bytes, previous.rlim_max};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ~FileSizeLimit() {
            ::setrlimit(RLIMIT_FSIZE, &previous);
            ::signal(SIGXFSZ, previousHandler);
        }
    };
    constexpr uint32_t kFrames = 200;  // of 16 samples: 64 frames (2048 bytes) per write
    Make();
    for (uint32_t n = 0; n < kFrames; ++n) Hand(16, static_cast<uint16_t>(16 * n));
    {
        const FileSizeLimit limit(3000);
        Stop(false);  // checks that every buffer is back, none of them twice
    }
    const auto failures = window.Of(UM_SAVEFAILED);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].wParam, static_cast<uint32_t>(SaveStage::Write));
    EXPECT_EQ(failures[0].lParam, static_cast<uint32_t>(EFBIG));
    EXPECT_FALSE(device.outputBit8);
}
#endif

TEST_F(Collector, WithSaveToFileClearedReleasesEveryFrameAndWritesNothing) {
    WriteFile(path, 10);
    Make(false);
    Hand(16, 0);
    Hand(16, 16);
    Stop(false);
    EXPECT_EQ(std::filesystem::file_size(path), 10u) << "the old file is not touched";
    EXPECT_TRUE(window.All().empty());
    EXPECT_FALSE(device.outputBit8);
}

TEST(CollectorPace, AnAcquisitionThreadAhead256FramesWaitsForRoomAndLosesNothing) {
    ScriptedDevice device;
    const std::string path = TempPath("capture.bin");
    // The collector starts late on purpose, so the acquisition thread runs into a full ring.
    HandBuiltRun threads(device, 8);
    auto [writer, reader, stream] = std::tie(threads.writer, threads.reader, threads.stream);
    threads.file.Open(path);
    reader.SaveToFile = true;
    writer.Resume();
    ASSERT_TRUE(writer.WaitUntilStocked(60'000));
    stream.Resume();
    for (int i = 0; i < 20'000 && device.Reads() < 257; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(device.Reads(), 257u) << "256 frames fill the ring; the 257th waits for room";

    reader.Resume();
    for (int i = 0; i < 60'000 && reader.Collected() < 1000; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    threads.Stop();
    const auto samples = ReadSamples(path);
    EXPECT_GE(samples.size(), 1000u * 8192) << "the list grew past its reservation of 8";
    EXPECT_EQ(FirstCounterBreak(samples), samples.size());
}

TEST(CollectorPace, AStopWhoseFileWriteOutlasts256MoreFramesNeverDeadlocks) {
    ScriptedDevice device;
    const std::string path = TempPath("capture.bin");
    Pipeline pipeline(device, path);
    std::atomic<uint32_t> readsAtSave{0};
    pipeline.window.onPost = [&](const Message& m) {
        // Hold the collector's write until the board has delivered 300 more frames.
        if (m.id != UM_SAVEPROGRESS || m.wParam != 0) return;
        readsAtSave = device.Reads();
        for (int i = 0; i < 60'000 && device.Reads() < readsAtSave + 300; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    ASSERT_TRUE(pipeline.Start());
    ASSERT_TRUE(pipeline.window.WaitFor(UM_FRAMEDONE, 50));
    pipeline.Stop();
    EXPECT_GE(device.Reads(), readsAtSave + 300);

    const auto samples = ReadSamples(path);
    EXPECT_EQ(samples.size(), pipeline.run->FramesCollected() * 8192)
        << "frames after the collector stopped are not written";
    EXPECT_EQ(FirstCounterBreak(samples), samples.size());
    EXPECT_EQ(pipeline.run->LiveBuffers(), 0u) << "frames handed on after the stop are released";
}

namespace {

struct LeadCase {
    const char* name;
    //! The board's clock as it reports it. The scripted board never waits, so even a slow
    //! build reads it far faster than 1 kHz.
    double readHz;
    bool held;  //!< Whether the acquisition thread must wait for the writes
};

void PrintTo(const LeadCase& c, std::ostream* out) {
    *out << c.name;
}

//! Waits until the board has not been read for a while; false when reads never stop.
bool ReadsSettle(const ScriptedDevice& device) {
    uint32_t reads = device.Reads();
    for (int i = 0; i < 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (device.Reads() == reads) return true;
        reads = device.Reads();
    }
    return false;
}

}  // namespace

class CollectorLead : public ::testing::TestWithParam<LeadCase> {};

TEST_P(CollectorLead, OnlyASourceAheadOfItsClockWaitsForTheFileAndNothingIsLost) {
    ScriptedDevice device;
    device.readHz = GetParam().readHz;
    const std::string path = TempPath("capture.bin");
    HandBuiltRun threads(device, 8);
    auto [writer, reader, stream] = std::tie(threads.writer, threads.reader, threads.stream);
    // The first write's progress holds the collector until the test lets go, as a disk that
    // stalls would.
    std::atomic<bool> letGo{false};
    threads.window.onPost = [&](const Message& m) {
        for (int i = 0; m.id == UM_SAVEPROGRESS && !letGo && i < 60'000; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    ASSERT_EQ(threads.file.Create(path), 0u);
    reader.SaveToFile = true;
    reader.StreamToFile(0);
    stream.SetInputClock(device.readHz);
    writer.Resume();
    ASSERT_TRUE(writer.WaitUntilStocked(60'000));
    reader.Resume();
    stream.Resume();

    ASSERT_TRUE(ReadsSettle(device)) << "the board is read on although the file is held";
    // Held, it may slip one frame past the lead while the collector moves a frame from its
    // ring to the file's queue; not held, it stops only once the ring is full.
    const size_t ahead = device.Reads() - reader.Written();
    if (GetParam().held) {
        EXPECT_LE(ahead, CollectorThread::ReaderLead + 1);
    } else {
        EXPECT_GT(ahead, BufferRing::SlotCount) << "a board with a clock must not wait";
    }
    letGo = true;
    for (int i = 0; i < 60'000 && device.Reads() < 3000; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    threads.Stop();
    const auto samples = ReadSamples(path);
    EXPECT_GE(samples.size(), 2000u * 8192);
    EXPECT_EQ(samples.size() % 8192, 0u);
    EXPECT_EQ(FirstCounterBreak(samples), samples.size());
}

INSTANTIATE_TEST_SUITE_P(Clocks, CollectorLead,
                         ::testing::Values(LeadCase{"FasterThanItsClock", 1'000.0, true},
                                           LeadCase{"WithinItsClock", 1e15, false},
                                           LeadCase{"ExternalClock", 0.0, false}),
                         [](const auto& info) { return std::string(info.param.name); });
