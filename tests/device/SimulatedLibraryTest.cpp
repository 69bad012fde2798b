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
#include "capture/CollectorThread.h"
#include "capture/FrameBuffer.h"
#include "capture/Messages.h"
#include "device/VendorLibrary.h"
#include "support/Pipeline.h"
#include "support/RecordingObserver.h"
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
    static constexpr const char* SettingsVariable = "DIGIREC_SIMULATE";

    void SetUp() override {
        saved_ = Environment(SettingsVariable);
        // As fast as the pipeline takes the frames, and no end of transmission: the frame
        // limit ends the run.
        SetEnvironment(SettingsVariable, "unpaced,end=never");
    }
    void TearDown() override { SetEnvironment(SettingsVariable, saved_); }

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

void StartRun(CaptureRun& run, RecordingObserver& observer) {
    EXPECT_EQ(run.Start(observer), CaptureRun::StartResult::Started);
    EXPECT_EQ(observer.inputClock, 8'000'000.0);
}

//! A stop writes only what the collector has taken by then: once the acquisition thread has
//! ended, let the collector take every frame it reported done.
void AwaitCollected(const CaptureRun& run, const RecordingTarget& window) {
    const size_t done = window.Of(UM_FRAMEDONE).size();
    for (uint32_t waited = 0; run.FramesCollected() < done && waited < kWaitMs; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(run.FramesCollected(), done);
}

TEST_F(SimulatedLibrary, ACaptureRunThroughTheLoadedLibraryKeepsEverySampleAndRaisesBit8) {
    const std::unique_ptr<VendorLibrary> library = VendorLibrary::Load(SIMULATED_LIBRARY);
    ASSERT_EQ(library->GetDevices(), 0x1u);
    EXPECT_EQ(ReadBit(*library, 8), 0);

    const std::string path = TempPath("capture.bin");
    RecordingTarget window;
    {
        RunLimits limits;
        limits.frameLimit = kFrames;
        CaptureRun run(*library, static_cast<int32_t>(kBoard), path, window.port, limits);
        RecordingObserver observer;
        StartRun(run, observer);
        EXPECT_TRUE(window.WaitFor(UM_FRAMELIMIT, 1));
        AwaitCollected(run, window);
        run.Stop(observer);
        EXPECT_TRUE(observer.problems.empty());
        EXPECT_EQ(run.SaveResult(), CollectorThread::SaveResult::Saved);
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
