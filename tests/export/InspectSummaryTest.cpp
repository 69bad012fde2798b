/*
 * Checks that inspect answers the same from summary files as from the samples themselves. A
 * capture is looked at twice, first with its summaries overwritten by junk, which forces a full
 * read, then with summaries made by --index; the JSON and the picture's bytes must match. This is
 * done for ranges cut at awkward places and for a run split into segments. The last test changes
 * the capture under an existing summary and expects a warning that names the summary file.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "commands/InspectOptions.h"
#include "description/SampleSummary.h"
#include "description/Sidecar.h"
#include "description/SummaryFile.h"
#include "description/Xxh3Checksum.h"
#include "device/SignalPattern.h"
#include "export/ExportTestFiles.h"
#include "support/SegmentedRun.h"

using namespace exporttest;

namespace {

// The ranges below are built from the summary's own units, so that they keep falling inside blocks
// and just past a node if these constants change.
constexpr uint64_t kBlock = SampleSummary::BlockSamples;
constexpr uint64_t kNode = kBlock * SampleSummary::Fanout;

// first is the position in the signal of the first sample returned, so pieces asked for in turn
// join into one unbroken signal. Fill takes a 32-bit count, so count must fit in that.
std::vector<uint16_t> Pattern(SignalPattern::Kind kind, uint64_t count, uint64_t first = 0) {
    std::vector<uint16_t> samples(count);
    SignalPattern(kind, 8000000, 25, 115200)
        .Fill(samples.data(), first, static_cast<uint32_t>(count));
    return samples;
}

//! A capture of samples with its sidecar, whose frames of 8,192 failed before failedAt.
void WriteCapture(const std::string& path, const std::vector<uint16_t>& samples,
                  const std::vector<uint64_t>& failedAt) {
    WriteSamples(path, samples);
    RunRecord record;
    record.sampleClockHz = 8e6;
    record.samplesPerFrame = 8192;
    // The frame number is the position divided by the frame length, rounded down: 8192 * 3 + 100
    // gives frame 3. A position need not lie on a multiple of the frame length.
    for (const uint64_t at : failedAt)
        record.failedFrames.push_back({static_cast<uint32_t>(at / 8192), 31, at, 0});
    record.framesFailed = record.failedFrames.size();
    record.samplesInFile = samples.size();
    record.bytesInFile = 2 * samples.size();
    record.checksumAlgorithm = Xxh3Checksum::AlgorithmName;
    // The sidecar has to carry the length and checksum of the very samples just written, so both
    // are taken from the same vector.
    Xxh3Checksum checksum;
    checksum.Update(samples.data(), samples.size() * 2);
    record.checksum = checksum.Hex();
    ASSERT_EQ(Sidecar::Write(Sidecar::PathFor(path), record), "");
}

struct Look {
    std::string out;
    std::string err;
    std::string png;
};

//! inspect --json --png, as it answers now.
Look Inspect(InspectOptions options) {
    options.json = true;
    options.pngFile =
        std::filesystem::path(options.captureFile).parent_path().string() + "/look.png";
    const CommandResult result = RunInspect(options);
    EXPECT_EQ(result.status, 0) << result.err;
    return {result.out, result.err, ReadFile(options.pngFile)};
}

//! The same look at a capture read whole (its summaries left aside as damaged) and answered
//! from the summaries that inspect --index makes.
void ExpectTheSameWithASummary(InspectOptions options, const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        std::ofstream(SummaryFile::PathFor(file)) << "damaged";
    }
    const Look read = Inspect(options);
    // Proves that the first look did without the summaries; otherwise a summary might be compared
    // with itself.
    EXPECT_NE(read.err.find("left aside"), std::string::npos) << read.err;
    InspectOptions index = options;
    index.index = true;
    const CommandResult made = RunInspect(index);
    ASSERT_EQ(made.status, 0) << made.err;
    for (const std::string& file : files)
        EXPECT_NE(made.err.find("made the summary " + SummaryFile::PathFor(file)),
                  std::string::npos)
            << made.err;
    const Look summed = Inspect(options);
    // An empty err means that no summary was left aside this time.
    EXPECT_EQ(summed.err, "");
    EXPECT_EQ(summed.out, read.out);
    // Comparing inside EXPECT_TRUE keeps the bytes of both pictures out of the failure message,
    // where EXPECT_EQ would print them.
    EXPECT_TRUE(summed.png == read.png) << "the pictures differ";
}

// An empty start or count leaves that option unset, as when inspect is run without it.
struct RangeCase {
    const char* name;
    SignalPattern::Kind kind;
    uint64_t samples;
    std::vector<uint64_t> failedAt;
    std::optional<uint64_t> start;
    std::optional<uint64_t> count;
};

// gtest finds this function by its name and uses it to show a case, in place of a dump of the
// struct's bytes.
void PrintTo(const RangeCase& c, std::ostream* out) {
    *out << c.name;
}

// Needs no state of its own: the parameter picks the capture and the range. These tests run as
// Ranges/InspectSummary, apart from the plain tests below that share the name.
class InspectSummary : public ::testing::TestWithParam<RangeCase> {};

TEST_P(InspectSummary, AnswersAsAReadOfEverySample) {
    const RangeCase& c = GetParam();
    InspectOptions options;
    options.captureFile = Folder() + "/capture.bin";
    WriteCapture(options.captureFile, Pattern(c.kind, c.samples), c.failedAt);
    options.start = c.start;
    options.count = c.count;
    ExpectTheSameWithASummary(options, {options.captureFile});
}

// The first case has gaps inside the first node, exactly on the border between two nodes, and 345
// samples before the end. The random capture is one sample longer than a node, which leaves a last
// block of a single sample. The quiet one starts a third into a block and has no count, so it runs
// on to the capture's end, half a block past the node.
INSTANTIATE_TEST_SUITE_P(
    Ranges, InspectSummary,
    ::testing::Values(RangeCase{"uart_whole_with_gaps",
                                SignalPattern::Kind::Uart,
                                2 * kNode + 12345,
                                {8192 * 3 + 100, kNode, 2 * kNode + 12000},
                                {},
                                {}},
                      RangeCase{"pwm_edges_mid_block",
                                SignalPattern::Kind::Pwm,
                                2 * kNode + 7,
                                {},
                                kBlock + 70001,
                                kNode + 3},
                      RangeCase{"counter_within_a_block",
                                SignalPattern::Kind::Counter,
                                3 * kBlock,
                                {},
                                kBlock + 100,
                                1000},
                      RangeCase{"random_whole", SignalPattern::Kind::Random, kNode + 1, {}, {}, {}},
                      RangeCase{"quiet_to_the_end",
                                SignalPattern::Kind::Quiet,
                                kNode + kBlock / 2,
                                {kBlock * 2},
                                kBlock / 3,
                                {}}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

TEST(InspectSummary, AnswersAcrossTheSegmentsOfARun) {
    SegmentedRun run(Folder() + "/run", {3 * kBlock + 100, kNode + kBlock + 7, 50000},
                     {kBlock, 3 * kBlock + 100 + kNode});
    std::vector<std::string> files;
    uint64_t first = 0;
    for (size_t k = 0; k < 3; ++k) {
        const uint64_t samples = run.index.segments[k].samples;
        // first is the total length of the segments before this one, so the signal runs on across
        // the borders as if the run were one file.
        run.Rewrite(k, Pattern(SignalPattern::Kind::Uart, samples, first));
        files.push_back(run.SegmentPath(k));
        first += samples;
    }
    InspectOptions options;
    options.captureFile = run.capturePath;
    ExpectTheSameWithASummary(options, files);
    // From the middle of a block of the first segment, across the second, into the third.
    options.start = 2 * kBlock + 5;
    options.count = kNode + 2 * kBlock;
    ExpectTheSameWithASummary(options, files);
}

// A summary that is not its capture's (an earlier capture's, or one a crash left behind) is
// left aside, said by name, and the capture read.
TEST(InspectSummary, OneOfAnotherCaptureIsLeftAsideWithAMessage) {
    InspectOptions options;
    options.captureFile = Folder() + "/capture.bin";
    const std::vector<uint16_t> samples = Pattern(SignalPattern::Kind::Pwm, 3 * kBlock);
    WriteCapture(options.captureFile, samples, {});
    options.index = true;
    ASSERT_EQ(RunInspect(options).status, 0);
    options.index = false;
    const Look good = Inspect(options);
    const struct {
        const char* what;
        std::vector<uint16_t> samples;
    } others[] = {
        {"longer", Pattern(SignalPattern::Kind::Pwm, 3 * kBlock + 1)},
        {"the same length", Pattern(SignalPattern::Kind::Uart, 3 * kBlock)},
    };
    for (const auto& other : others) {
        // Capture and sidecar are replaced together and agree with each other, while no --index is
        // run, so the summary is still that of the first capture. In the second case the length is
        // the same and cannot give the mismatch away.
        WriteCapture(options.captureFile, other.samples, {});
        const Look look = Inspect(options);
        EXPECT_NE(look.err.find(SummaryFile::PathFor(options.captureFile) + " does not match"),
                  std::string::npos)
            << other.what << ": " << look.err;
        // Figures that differ from the first look show that the old summary was not used for the
        // answer.
        EXPECT_NE(look.out, good.out) << other.what;
    }
}

}  // namespace
