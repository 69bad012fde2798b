#pragma once

// Files for the export tests: captures made from sample lists, outputs read back, and
// sigrok-cli, the reference reader of both formats, run on them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "commands/ExportCommand.h"
#include "commands/InspectCommand.h"
#include "export/ExportDescription.h"
#include "platform/ErrorText.h"
#include "platform/Utf8Path.h"

namespace exporttest {

//! The system's words for a path whose folder is missing (ENOENT; ERROR_PATH_NOT_FOUND).
inline std::string NoSuchFolder() {
#ifdef _WIN32
    return platform::ErrorText(3);
#else
    return platform::ErrorText(2);
#endif
}

//! An empty folder of the test's own.
inline std::string Folder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto folder =
        std::filesystem::path(::testing::TempDir()) /
        (std::string("digirec_export_") + info->test_suite_name() + "_" + info->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string();
}

// Paths are UTF-8, as the program's are, also on Windows.

inline void WriteSamples(const std::string& path, const std::vector<uint16_t>& samples) {
    std::ofstream out(platform::Utf8Path(path), std::ios::binary);
    for (const uint16_t sample : samples) {
        const char bytes[2] = {static_cast<char>(sample & 0xFF), static_cast<char>(sample >> 8)};
        out.write(bytes, 2);
    }
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(platform::Utf8Path(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

//! Samples as the little-endian bytes of unitBytes each that a capture or a session holds.
inline std::string Bytes(const std::vector<uint32_t>& samples, size_t unitBytes) {
    std::string bytes;
    for (const uint32_t sample : samples)
        for (size_t b = 0; b < unitBytes; ++b) bytes += static_cast<char>(sample >> (8 * b));
    return bytes;
}

inline std::vector<uint16_t> Counter(size_t count, uint16_t first = 0) {
    std::vector<uint16_t> samples(count);
    for (size_t i = 0; i < count; ++i) samples[i] = static_cast<uint16_t>(first + i);
    return samples;
}

//! Lines that hold still for a while and then jump, every bit of them: what a counter never
//! shows (its high bits hardly move).
inline std::vector<uint16_t> Busy(size_t count) {
    std::vector<uint16_t> samples(count);
    uint32_t state = 0x2545F491;
    uint16_t value = 0;
    for (size_t i = 0; i < count; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        if (state % 4 == 0) value = static_cast<uint16_t>(state >> 8);
        samples[i] = value;
    }
    return samples;
}

//! The file names in folder.
inline std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(platform::Utf8Path(folder))) {
        const std::u8string name = entry.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    std::sort(names.begin(), names.end());
    return names;
}

//! sigrok-cli's path, or empty where it is not installed.
inline std::string SigrokCli() {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return {};
    const std::string folders = path;
#ifdef _WIN32
    const char separator = ';';
    const char* const name = "sigrok-cli.exe";
#else
    const char separator = ':';
    const char* const name = "sigrok-cli";
#endif
    for (size_t start = 0; start <= folders.size();) {
        const size_t end = std::min(folders.find(separator, start), folders.size());
        const auto candidate = std::filesystem::path(folders.substr(start, end - start)) / name;
        std::error_code error;
        if (end > start && std::filesystem::is_regular_file(candidate, error))
            return candidate.string();
        start = end + 1;
    }
    return {};
}

//! What sigrok-cli makes of a file: the samples in its binary output, and the sample rate it
//! took from the file (0 if none).
struct SigrokReading {
    int status = -1;
    std::string samples;
    uint64_t sampleRate = 0;
    std::string log;
};

//! Reads file through sigrok-cli (-I vcd for a VCD) into raw samples.
inline SigrokReading ReadWithSigrok(const std::string& file, bool vcd) {
    const std::string output = file + ".sigrok.bin";
    const std::string log = file + ".sigrok.log";
    const std::string command = "'" + SigrokCli() + "'" + (vcd ? " -I vcd" : "") + " -i '" + file +
                                "' -O binary -o '" + output + "' 2>'" + log + "'";
    SigrokReading reading;
    reading.status = std::system(command.c_str());
    reading.samples = ReadFile(output);
    reading.log = ReadFile(log);
    // Input modules that learn the sample rate from the file announce it in the data stream,
    // and sigrok-cli puts that announcement in front of the samples as one line of text.
    const std::string meta = "META samplerate: ";
    if (reading.samples.rfind(meta, 0) == 0) {
        const size_t end = reading.samples.find('\n');
        reading.sampleRate = std::stoull(reading.samples.substr(meta.size(), end - meta.size()));
        reading.samples.erase(0, end + 1);
    } else {
        const std::string show = file + ".sigrok.show";
        // Whatever its status, what it printed is read: a rate it did not show stays 0, and the
        // test that needs it fails on that.
        const int status = std::system(("'" + SigrokCli() + "'" + (vcd ? " -I vcd" : "") + " -i '" +
                                        file + "' --show >'" + show + "' 2>&1")
                                           .c_str());
        static_cast<void>(status);
        const std::string shown = ReadFile(show);
        const std::string key = "Samplerate: ";
        if (const size_t at = shown.find(key); at != std::string::npos)
            reading.sampleRate = std::stoull(shown.substr(at + key.size()));
    }
    return reading;
}

//! What a command said and returned.
struct CommandResult {
    int status = -1;
    std::string out;
    std::string err;
};

//! What a command's Run said on its outputs and returned.
template <typename Options>
CommandResult RunCommand(int (*run)(const Options&), const Options& options) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    CommandResult result;
    result.status = run(options);
    result.err = ::testing::internal::GetCapturedStderr();
    result.out = ::testing::internal::GetCapturedStdout();
    return result;
}

inline CommandResult RunExport(const ExportOptions& options) {
    return RunCommand(&ExportCommand::Run, options);
}

inline CommandResult RunInspect(const InspectOptions& options) {
    return RunCommand(&InspectCommand::Run, options);
}

//! A description of a whole capture of count samples at 8 MHz, all channels, no gaps.
inline ExportDescription Whole(uint64_t count, const std::string& source = "capture.bin") {
    ExportDescription d;
    d.source = source;
    d.sampleRateHz = 8e6;
    d.samples = count;
    d.captureSamples = count;
    for (int channel = 0; channel < 16; ++channel) {
        d.channels.push_back(channel);
        d.names.push_back(std::to_string(channel).insert(0, 1, 'D'));
    }
    return d;
}

}  // namespace exporttest
