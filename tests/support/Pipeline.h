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

#include "capture/FramePool.h"
#include "capture/Messages.h"
#include "capture/TReadThread.h"
#include "capture/TStreamThread.h"
#include "capture/TWriteThread.h"
#include "capture/CaptureFile.h"
#include "support/RecordingTarget.h"

//! The three worker threads of one run, started and stopped in the program's order, with a
//! recording window. Tests may use a smaller frame limit and collect capacity.
struct Pipeline {
    struct Options {
        uint32_t frameLimit = FrameLimit;
        size_t collectCapacity = 64;
        size_t maxBuffers = SIZE_MAX;
        bool saveToFile = true;
    };

    Pipeline(DeviceLibrary& device, std::string path, Options options)
        : pool(FramePoints, options.maxBuffers),
          writer(std::make_unique<TWriteThread>(pool, window.port)),
          reader(std::make_unique<TReadThread>(pool, device, 0, file, window.port,
                                               options.collectCapacity)),
          stream(std::make_unique<TStreamThread>(device, 0, *writer, *reader, pool, window.port,
                                                 options.frameLimit)) {
        reader->SaveToFile = options.saveToFile;
        file.Open(path);  // a failure is the save's to report
    }
    Pipeline(DeviceLibrary& device, std::string path) : Pipeline(device, std::move(path), {}) {}

    ~Pipeline() { Free(); }

    bool Start() {
        writer->Resume();
        reader->Resume();
        const bool stocked = writer->WaitUntilStocked(60'000);
        stream->Resume();
        return stocked;
    }

    //! The program's stop order: the collector first (it writes the file), then the
    //! acquisition thread, then the allocator, then the collector for good.
    void Stop() {
        StopCollector();
        stream->Terminate();
        stream->WaitFor();
        writer->Terminate();
        writer->FreeSlots.Release();
        writer->WaitFor();
        reader->Terminate();
        reader->Strobe(1);
        reader->WaitFor();
    }

    //! After the acquisition thread has ended: waits until the collector holds every frame
    //! reported done. A stop takes only what the collector has already taken, so tests that
    //! count on every frame let it catch up first.
    void AwaitCollected() {
        const size_t done = window.Of(UM_FRAMEDONE).size();
        for (int i = 0; i < 60'000 && reader->Collected() < done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    void StopCollector() {
        reader->Terminate();
        reader->Strobe(42);
        reader->WaitFor();
    }

    void Free() {
        stream.reset();
        writer.reset();
        reader.reset();
    }

    RecordingTarget window;
    FramePool pool;
    CaptureFile file;
    std::unique_ptr<TWriteThread> writer;
    std::unique_ptr<TReadThread> reader;
    std::unique_ptr<TStreamThread> stream;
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
