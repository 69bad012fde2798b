#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "capture/CaptureRun.h"
#include "capture/Messages.h"
#include "support/RecordingObserver.h"
#include "support/RecordingTarget.h"

//! A capture run as the program makes it (CaptureRun), with a recording window and observer,
//! for tests of the worker threads working together. Tests may use a smaller frame limit.
struct PipelineOptions {
    uint32_t frameLimit = FrameLimit;
};

struct Pipeline {
    using Options = PipelineOptions;

    Pipeline(DeviceLibrary& device, const std::string& path, Options options = {})
        : run(std::make_unique<CaptureRun>(device, 0, path, window.port, Limits(options))) {}

    bool Start() { return run->Start(observer) == CaptureRun::StartResult::Started; }
    //! The program's stop: the collector first (it writes the file), then the acquisition
    //! thread, the board's stream, the allocator, and the collector for good.
    void Stop() { run->Stop(observer); }

    //! After the acquisition thread has ended: waits until the collector holds every frame
    //! reported done. A stop takes only what the collector has already taken, so tests that
    //! count on every frame let it catch up first.
    void AwaitCollected() {
        const size_t done = window.Of(UM_FRAMEDONE).size();
        for (int i = 0; i < 60'000 && run->FramesCollected() < done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    RecordingTarget window;
    RecordingObserver observer;
    std::unique_ptr<CaptureRun> run;

private:
    static RunLimits Limits(const Options& options) {
        RunLimits limits;
        limits.buffersMs = limits.threadEndMs = limits.saveStallMs = 60'000;
        limits.frameLimit = options.frameLimit;
        return limits;
    }
};

//! A path in the test's temporary folder, unique to the running test.
inline std::string TempPath(const std::string& name) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto dir = std::filesystem::path(::testing::TempDir()) /
                     (std::string("digirec_") + info->test_suite_name() + "_" + info->name());
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

inline std::vector<uint16_t> ReadSamples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    std::vector<uint16_t> samples(error ? 0 : size / 2);
    in.read(reinterpret_cast<char*>(samples.data()),
            static_cast<std::streamsize>(samples.size() * 2));
    return samples;
}

//! Index of the first sample that breaks a 16-bit counter starting at first; size when none.
inline size_t FirstCounterBreak(const std::vector<uint16_t>& samples, uint16_t first = 0) {
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i] != static_cast<uint16_t>(first + i)) return i;
    return samples.size();
}
