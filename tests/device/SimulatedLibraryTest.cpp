// A whole capture run through the vendor-library loader, with the simulated board built as the
// vendor's shared library: the run that the program makes with a real board's library, down to
// the C calls across the library boundary.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "capture/CaptureRun.h"
#include "capture/FrameBuffer.h"
#include "capture/Messages.h"
#include "capture/TReadThread.h"
#include "device/VendorLibrary.h"
#include "support/Pipeline.h"
#include "support/RecordingTarget.h"

namespace {

constexpr uint32_t kBoard = 0;
//! Enough frames for the counter to wrap many times and the buffer rings to go round.
constexpr uint32_t kFrames = 2048;
//! A bound on every wait, so that a broken run fails instead of hanging.
constexpr uint32_t kWaitMs = 60'000;

void SetEnvironment(const char* name, const std::optional<std::string>& value) {
#ifdef _WIN32
    // The C runtime's own copy of the environment, which the library's getenv reads.
    _putenv_s(name, value ? value->c_str() : "");
#else
    if (value) {
        setenv(name, value->c_str(), 1);
    } else {
        unsetenv(name);
    }
#endif
}

std::optional<std::string> Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

//! The simulated library reads its settings from the environment once, on its first call: the
//! fixture sets them before the library is loaded and puts back what was there afterwards.
class SimulatedLibrary : public ::testing::Test {
protected:
    static constexpr const char* kSettingsVariable = "DIGIREC_SIMULATE";

    void SetUp() override {
        saved_ = Environment(kSettingsVariable);
        // As fast as the pipeline takes the frames, and no end of transmission: the frame
        // limit ends the run.
        SetEnvironment(kSettingsVariable, "unpaced,end=never");
    }
    void TearDown() override { SetEnvironment(kSettingsVariable, saved_); }

private:
    std::optional<std::string> saved_;
};

//! The capture file's samples, read in one piece (it holds tens of megabytes).
std::vector<uint16_t> ReadCapture(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint16_t> samples(std::filesystem::file_size(path) / sizeof(uint16_t));
    in.read(reinterpret_cast<char*>(samples.data()),
            static_cast<std::streamsize>(samples.size() * sizeof(uint16_t)));
    EXPECT_TRUE(in) << path;
    return samples;
}

uint8_t ReadBit(DeviceLibrary& library, uint32_t bit) {
    uint8_t value = 0;
    EXPECT_EQ(library.DIO_Read1(kBoard, bit, &value), 0u) << "bit " << bit;
    return value;
}

//! The board set up as the program's start sequence does it.
void ConfigureBoard(DeviceLibrary& library) {
    double readHz = 0.0;
    double writeHz = 0.0;
    EXPECT_EQ(library.DIO_StreamSetClocks(kBoard, &readHz, &writeHz), 0u);
    EXPECT_EQ(readHz, 8'000'000.0);
    EXPECT_EQ(library.DIO_StreamOpen(kBoard, kTrueFlag), 0u);
    uint8_t outMask = 0x0A;
    uint32_t data = 0;
    uint8_t tristateMask = 0;
    EXPECT_EQ(library.DIO_ConfigureEx(kBoard, &outMask, &data, &tristateMask), 0u);
}

void StartRun(CaptureRun& run) {
    run.CreateWriteThread();
    run.CreateReadThread();
    run.CreateStreamThread();
    EXPECT_EQ(run.WaitForBuffers(kWaitMs), CaptureRun::Stock::Ready);
    run.ResumeStreamThread();
}

//! A stop writes only what the collector has taken by then: once the acquisition thread has
//! ended, let the collector take every frame it reported done.
void AwaitCollected(const CaptureRun& run, const RecordingTarget& window) {
    const size_t done = window.Of(UM_FRAMEDONE).size();
    for (uint32_t waited = 0; run.ReadThread()->Collected() < done && waited < kWaitMs; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(run.ReadThread()->Collected(), done);
}

//! The program's stop sequence: the collector writes the file and raises output bit 8, then
//! the acquisition thread, the board's stream and the allocator are stopped.
void StopRun(CaptureRun& run, DeviceLibrary& library) {
    run.TerminateReadThread();
    run.StrobeReadThread();
    EXPECT_TRUE(run.ReadThreadEnded(kWaitMs));
    run.TerminateStreamThread();
    EXPECT_TRUE(run.WaitForStreamThread(kWaitMs));
    run.FreeStreamThread();
    double readHz = 0.0;
    double writeHz = 0.0;
    library.DIO_StreamSetClocks(kBoard, &readHz, &writeHz);
    EXPECT_EQ(library.DIO_StreamClose(kBoard), 0u);
    EXPECT_TRUE(run.StopWriteThread(kWaitMs));
    EXPECT_TRUE(run.StopReadThread(kWaitMs));
}

TEST_F(SimulatedLibrary, ACaptureRunThroughTheLoadedLibraryKeepsEverySampleAndRaisesBit8) {
    const std::unique_ptr<VendorLibrary> library = VendorLibrary::Load(SIMULATED_LIBRARY);
    ASSERT_EQ(library->GetDevices(), 0x1u);
    ConfigureBoard(*library);
    EXPECT_EQ(ReadBit(*library, 8), 0);

    const std::string path = TempPath("capture.bin");
    RecordingTarget window;
    {
        CaptureRun run(*library, static_cast<int32_t>(kBoard), path, window.port, kFrames);
        StartRun(run);
        EXPECT_TRUE(window.WaitFor(UM_FRAMELIMIT, 1));
        AwaitCollected(run, window);
        StopRun(run, *library);
        EXPECT_EQ(run.SaveResult(), TReadThread::SaveResult::Saved);
    }

    EXPECT_TRUE(window.Of(UM_FRAMEERROR).empty());
    EXPECT_EQ(window.Of(UM_FRAMEDONE).size(), kFrames);
    const std::vector<uint16_t> samples = ReadCapture(path);
    EXPECT_EQ(samples.size(), size_t{kFrames} * FramePoints);
    EXPECT_EQ(FirstCounterBreak(samples), samples.size()) << "a sample lost or repeated";
    EXPECT_EQ(ReadBit(*library, 8), 1) << "output bit 8 after the file was written";
    EXPECT_EQ(ReadBit(*library, 0), 0) << "the transmission never ends";
    std::filesystem::remove(path);
}

}  // namespace
