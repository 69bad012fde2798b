/*
 * Checks the summary built from a stream of samples against direct scans of the same samples.
 * Generated signals go through SummaryBuilder in uneven pieces, Finish yields a SampleSummary of
 * blocks with levels of nodes above them, and each entry is compared with what a ChannelActivity
 * finds in that entry's samples alone. The summary is then encoded and decoded, and its nodes are
 * fed to a fresh ChannelActivity in place of the samples. Further cases give the decoder damaged
 * or foreign bytes and look for the words it refuses them with.
 */
#include "description/SummaryBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "description/ChannelActivity.h"
#include "description/SampleSummary.h"
#include "description/SummaryFile.h"
#include "device/SignalPattern.h"

namespace {

constexpr uint64_t kBlock = SampleSummary::BlockSamples;
// The samples under Fanout blocks. The lengths in the cases are built from this and kBlock, so
// they stay on and around the boundaries if the constants change.
constexpr uint64_t kNode = kBlock * SampleSummary::Fanout;

struct PatternCase {
    const char* name;
    SignalPattern::Kind kind;
    bool constant;  //!< Every sample the same instead of the pattern
    uint64_t samples;
};

std::vector<uint16_t> Samples(const PatternCase& c) {
    // The vector starts out filled with one value, which is what a constant case keeps, whatever
    // its kind says; otherwise Fill overwrites it from sample 0. Fill takes a 32-bit count, so a
    // case has to stay below 2^32 samples.
    std::vector<uint16_t> samples(c.samples, 0xA5C3);
    if (!c.constant)
        SignalPattern(c.kind, 8000000, 25, 115200)
            .Fill(samples.data(), 0, static_cast<uint32_t>(c.samples));
    return samples;
}

//! What a ChannelActivity fed samples first to first + count - 1 directly finds.
ChannelActivity Scanned(const std::vector<uint16_t>& samples, uint64_t first, uint64_t count) {
    ChannelActivity activity;
    // The range has to lie inside the samples, as subspan does not check it. Callers take count
    // from SamplesOf, which is smaller for a last entry that is not full.
    activity.Feed(std::span<const uint16_t>(samples).subspan(first, count));
    activity.Finish();
    return activity;
}

void PrintTo(const PatternCase& c, std::ostream* out) {
    *out << c.name;
}

class SummaryLevels : public ::testing::TestWithParam<PatternCase> {};

// Every entry of every level holds what a scan of its samples alone finds, whatever pieces
// the samples came in (frames, a frame cut short); the last level is a single node; and the
// file gives back what was written.
TEST_P(SummaryLevels, EqualAFullScanOfEachEntrysSamples) {
    const PatternCase& c = GetParam();
    const std::vector<uint16_t> samples = Samples(c);
    SummaryBuilder builder;
    // Pieces alternate between 8192 and 1000 samples, starting at 0, 8192, 9192, 17384 and so on.
    // The position has to move on by the old piece before the piece changes, hence the order of
    // the two steps; swapped, samples would be skipped and others fed twice.
    for (uint64_t at = 0, piece = 8192; at < samples.size();
         at += piece, piece = piece == 8192 ? 1000 : 8192)
        builder.Update(samples.data() + at,
                       static_cast<size_t>(std::min<uint64_t>(piece, samples.size() - at)));
    const SampleSummary summary = builder.Finish();

    ASSERT_EQ(summary.samples, c.samples);
    // Rounded up, so that a started block counts: kBlock + 1 samples give two blocks, the second
    // holding one sample.
    ASSERT_EQ(summary.blocks.size(), (c.samples + kBlock - 1) / kBlock);
    for (size_t k = 0; k < summary.blocks.size(); ++k) {
        EXPECT_EQ(summary.blocks[k],
                  SampleSummary::CountsOf(Scanned(samples, k * kBlock, summary.SamplesOf(0, k))))
            << "block " << k;
    }
    // Even a single sample gets a level of nodes, so back() below has something to return.
    ASSERT_FALSE(summary.nodes.empty());
    EXPECT_EQ(summary.nodes.back().size(), 1u);
    for (size_t level = 1; level < summary.Levels(); ++level) {
        // Level 0 is the blocks, which are kept apart, so level 1 is found at nodes[0].
        const std::vector<SampleSummary::Node>& nodes = summary.nodes[level - 1];
        const uint64_t span = SampleSummary::SpanOf(level);
        ASSERT_EQ(nodes.size(), (c.samples + span - 1) / span) << "level " << level;
        for (size_t k = 0; k < nodes.size(); ++k) {
            EXPECT_EQ(nodes[k], SampleSummary::NodeOf(
                                    Scanned(samples, k * span, summary.SamplesOf(level, k))))
                << "level " << level << " node " << k;
        }
    }

    SampleSummary decoded;
    ASSERT_EQ(SummaryFile::Decode(SummaryFile::Encode(summary), decoded), "");
    EXPECT_EQ(decoded, summary);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, SummaryLevels,
    ::testing::Values(
        PatternCase{"counter", SignalPattern::Kind::Counter, false, 2 * kNode + 3 * kBlock + 17},
        PatternCase{"pwm", SignalPattern::Kind::Pwm, false, kNode + 5},
        PatternCase{"uart", SignalPattern::Kind::Uart, false, 2 * kNode},
        PatternCase{"random", SignalPattern::Kind::Random, false, kNode + kBlock - 1},
        PatternCase{"quiet", SignalPattern::Kind::Quiet, false, 3 * kBlock},
        PatternCase{"constant", SignalPattern::Kind::Counter, true, kBlock + 1},
        PatternCase{"one_sample", SignalPattern::Kind::Counter, false, 1},
        PatternCase{"less_than_a_block", SignalPattern::Kind::Uart, false, kBlock - 3}),
    [](const ::testing::TestParamInfo<PatternCase>& info) { return std::string(info.param.name); });

// Fed the summary's nodes and blocks in place of their samples, a pass finds what it finds
// fed the samples: the pulses and edges that cross from one node into the next included.
TEST(SummaryLevels, AbsorbedNodesGiveTheFiguresOfTheSamples) {
    const std::vector<uint16_t> samples =
        Samples({"uart", SignalPattern::Kind::Uart, false, 2 * kNode + 999});
    SummaryBuilder builder;
    builder.Update(samples.data(), samples.size());
    const SampleSummary summary = builder.Finish();
    ChannelActivity absorbed;
    // The nodes go in by ascending position, since a pulse can begin in one and end in the next.
    // The 999 samples past the second node make the last one partial, so each node is passed with
    // its own sample count.
    for (size_t k = 0; k < summary.nodes[0].size(); ++k)
        absorbed.Absorb(SampleSummary::PartOf(summary.nodes[0][k], summary.SamplesOf(1, k)));
    absorbed.Finish();
    const ChannelActivity scanned = Scanned(samples, 0, samples.size());
    for (int c = 0; c < ChannelActivity::Channels; ++c)
        EXPECT_EQ(absorbed.Of(c), scanned.Of(c)) << "D" << c;
}

TEST(SummaryFile, RefusesWhatIsNotAWholeSummaryOfThisVersion) {
    const std::vector<uint16_t> samples(3 * kBlock, 1);
    SummaryBuilder builder;
    builder.Update(samples.data(), samples.size());
    const std::string good = SummaryFile::Encode(builder.Finish());
    std::string laterVersion = good;
    // Byte 8 is part of the version in the encoded header; with 2 there Decode has to name version
    // 2, though the rest is unchanged.
    laterVersion[8] = 2;
    const struct {
        const char* what;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"another file", "not a summary at all, but long enough to have a header ......",
         "not a digirec summary"},
        {"a later version", laterVersion, "version 2"},
        {"cut short", good.substr(0, good.size() - 1), "cut short"},
        {"bytes appended", good + "x", "cut short or with bytes appended"},
    };
    for (const auto& c : cases) {
        SampleSummary summary;
        // Decode returns its complaint as text. A wrongly accepted input gives an empty one, in
        // which the expected words are not found, so that fails as well.
        EXPECT_NE(SummaryFile::Decode(c.bytes, summary).find(c.says), std::string::npos) << c.what;
    }
}

}  // namespace
