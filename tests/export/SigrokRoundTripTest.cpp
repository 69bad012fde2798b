// Both formats read back by sigrok-cli, the reader behind PulseView: what it makes of an export
// must be the capture's own samples, byte for byte, at the capture's sample rate.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "description/Sidecar.h"
#include "export/ExportTestFiles.h"
#include "export/SigrokSessionWriter.h"

using namespace exporttest;

namespace {

class SigrokRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        if (SigrokCli().empty())
            GTEST_SKIP() << "sigrok-cli is not installed (Debian: apt-get install sigrok-cli); "
                            "the round trips through it cannot run";
        folder_ = Folder();
        capture_ = folder_ + "/capture.bin";
    }

    //! Exports capture_ with options (both formats unless told) and expects it to work.
    ExportOptions Exported(ExportOptions options, bool vcd = true, bool sr = true) {
        options.captureFile = capture_;
        if (vcd) options.vcdFile = folder_ + "/out.vcd";
        if (sr) options.srFile = folder_ + "/out.sr";
        if (!options.sampleRateHz && !std::filesystem::exists(Sidecar::PathFor(capture_)))
            options.sampleRateHz = 8e6;
        const CommandResult result = RunExport(options);
        EXPECT_EQ(result.status, 0) << result.err;
        return options;
    }

    std::string folder_;
    std::string capture_;
};

//! Samples with only the bits of channels, moved down next to each other, as the exports keep
//! them.
std::vector<uint32_t> Packed(const std::vector<uint16_t>& samples,
                             const std::vector<int>& channels) {
    std::vector<uint32_t> packed;
    for (const uint16_t sample : samples) {
        uint32_t value = 0;
        for (size_t k = 0; k < channels.size(); ++k) value |= ((sample >> channels[k]) & 1u) << k;
        packed.push_back(value);
    }
    return packed;
}

}  // namespace

TEST_F(SigrokRoundTrip, GivesBackTheWholeCaptureByteForByte) {
    // More than one logic entry in the session, each ending inside a block of the reader.
    const std::vector<uint16_t> samples = Busy(SigrokSessionWriter::ChunkSamples * 2 + 12345);
    WriteSamples(capture_, samples);
    Exported({}, false, true);
    const SigrokReading session = ReadWithSigrok(folder_ + "/out.sr", false);
    ASSERT_EQ(session.status, 0) << session.log;
    EXPECT_EQ(session.sampleRate, 8000000u);
    EXPECT_TRUE(session.samples == ReadFile(capture_))
        << "sigrok-cli read another " << session.samples.size() << " bytes";

    // A VCD of every sample is some 15 bytes a sample, and sigrok reads it slowly: a shorter
    // capture, whose samples all differ.
    WriteSamples(capture_, Busy(200000));
    Exported({}, true, false);
    const SigrokReading dump = ReadWithSigrok(folder_ + "/out.vcd", true);
    ASSERT_EQ(dump.status, 0) << dump.log;
    EXPECT_EQ(dump.sampleRate, 8000000u);
    EXPECT_TRUE(dump.samples == ReadFile(capture_))
        << "sigrok-cli read another " << dump.samples.size() << " bytes";
}

TEST_F(SigrokRoundTrip, GivesBackThePartAndTheChannelsAskedFor) {
    const std::vector<uint16_t> samples = Busy(50000);
    WriteSamples(capture_, samples);
    struct Case {
        const char* channels;
        std::vector<int> kept;
        uint64_t start;
        std::optional<uint64_t> count;
        size_t unitBytes;
    };
    const Case cases[] = {
        {"0-7", {0, 1, 2, 3, 4, 5, 6, 7}, 1000, 5000, 1},
        {"0,3,8-15", {0, 3, 8, 9, 10, 11, 12, 13, 14, 15}, 0, {}, 2},
        {"15", {15}, 49999, 1, 1},
        {"", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 123, 4567, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        ExportOptions options;
        options.channels = c.channels;
        options.start = c.start;
        options.count = c.count;
        Exported(options);
        const auto first = samples.begin() + static_cast<ptrdiff_t>(c.start);
        const auto end = c.count ? first + static_cast<ptrdiff_t>(*c.count) : samples.end();
        const std::string expected = Bytes(Packed({first, end}, c.kept), c.unitBytes);
        for (const bool vcd : {true, false}) {
            SCOPED_TRACE(vcd ? "VCD" : "session");
            const SigrokReading reading =
                ReadWithSigrok(folder_ + (vcd ? "/out.vcd" : "/out.sr"), vcd);
            ASSERT_EQ(reading.status, 0) << reading.log;
            EXPECT_TRUE(reading.samples == expected)
                << reading.samples.size() << " bytes read, " << expected.size() << " expected";
        }
    }
}

TEST_F(SigrokRoundTrip, KeepsTheTimeOfSamplesAfterFailedFrames) {
    // Frames of 100 samples: the run's first frame failed, two more after sample 300, and its
    // last one. The sidecar says so. The last has no time in the export: nothing follows it.
    const std::vector<uint16_t> samples = Busy(1000);
    WriteSamples(capture_, samples);
    RunRecord record;
    record.sampleClockHz = 8e6;
    record.samplesPerFrame = 100;
    record.failedFrames = {{0, 31, 0, 0}, {4, 31, 300, 0}, {5, 31, 300, 0}, {15, 1117, 1000, 0}};
    record.framesFailed = record.failedFrames.size();
    record.samplesInFile = samples.size();
    record.bytesInFile = 2 * samples.size();
    ASSERT_EQ(Sidecar::Write(Sidecar::PathFor(capture_), record), "");
    Exported({});

    // The session: the gap holds the sample before it, and a 17th channel, GAP, is high there.
    std::vector<uint32_t> session(100, 1u << 16);
    for (size_t i = 0; i < 300; ++i) session.push_back(samples[i]);
    session.insert(session.end(), 200, samples[299] | 1u << 16);
    for (size_t i = 300; i < 1000; ++i) session.push_back(samples[i]);
    const SigrokReading fromSession = ReadWithSigrok(folder_ + "/out.sr", false);
    ASSERT_EQ(fromSession.status, 0) << fromSession.log;
    EXPECT_TRUE(fromSession.samples == Bytes(session, 4));

    // The VCD's gaps are x, which sigrok reads as 0; the samples around them keep their times.
    std::vector<uint32_t> dump(100, 0);
    for (size_t i = 0; i < 300; ++i) dump.push_back(samples[i]);
    dump.insert(dump.end(), 200, 0);
    for (size_t i = 300; i < 1000; ++i) dump.push_back(samples[i]);
    const SigrokReading fromDump = ReadWithSigrok(folder_ + "/out.vcd", true);
    ASSERT_EQ(fromDump.status, 0) << fromDump.log;
    EXPECT_TRUE(fromDump.samples == Bytes(dump, 2));
}

TEST_F(SigrokRoundTrip, CarriesTheSampleRateOrNoneForAnExternalClock) {
    WriteSamples(capture_, Counter(1000));
    struct Case {
        double hertz;
        uint64_t fromDump;     //!< What sigrok takes from the VCD's timescale
        uint64_t fromSession;  //!< ... and from the session's metadata
    };
    const Case cases[] = {
        {8e6, 8000000, 8000000},
        {1e6, 1000000, 1000000},
        {3e6, 3000000, 3000000},
        // One time step of 1 s per sample in the VCD; no rate in the session.
        {0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hertz);
        ExportOptions options;
        options.sampleRateHz = c.hertz;
        Exported(options);
        const SigrokReading dump = ReadWithSigrok(folder_ + "/out.vcd", true);
        const SigrokReading session = ReadWithSigrok(folder_ + "/out.sr", false);
        EXPECT_EQ(dump.sampleRate, c.fromDump);
        EXPECT_EQ(session.sampleRate, c.fromSession);
        EXPECT_TRUE(dump.samples == ReadFile(capture_));
        EXPECT_TRUE(session.samples == ReadFile(capture_));
    }
}
