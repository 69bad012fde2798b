#include "description/ChannelActivity.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "device/SignalPattern.h"
#include "export/ExportTestFiles.h"

namespace {

using Figures = ChannelActivity::Figures;

//! The figures of one channel the slow way, sample by sample: what the word-wise pass must
//! agree with. breaks: the positions whose sample does not follow the one before.
Figures Reference(const std::vector<uint16_t>& samples, int channel,
                  const std::vector<size_t>& breaks = {}) {
    Figures f;
    bool edgeSeen = false;  // an edge in this stretch, at runStart
    uint64_t runStart = 0;
    bool level = false;
    for (size_t i = 0; i < samples.size(); ++i) {
        const bool bit = (samples[i] >> channel & 1u) != 0;
        const bool broken = i == 0 || std::find(breaks.begin(), breaks.end(), i) != breaks.end();
        if (i == 0) f.firstLevel = bit;
        ++f.samples;
        f.high += bit ? 1 : 0;
        if (broken) {
            edgeSeen = false;
        } else if (bit != level) {
            ++f.transitions;
            if (!f.firstEdge) f.firstEdge = i;
            f.lastEdge = i;
            if (edgeSeen) {
                uint64_t& shortest = level ? f.shortestHigh : f.shortestLow;
                const uint64_t length = i - runStart;
                if (shortest == 0 || length < shortest) shortest = length;
                (level ? f.highPulses : f.lowPulses) += 1;
                (level ? f.highPulseSamples : f.lowPulseSamples) += length;
            }
            runStart = i;
            edgeSeen = true;
        }
        level = bit;
    }
    f.lastLevel = level;
    return f;
}

//! Feeds samples in pieces of the given sizes (cycled), breaking at breaks.
ChannelActivity Fed(const std::vector<uint16_t>& samples, const std::vector<size_t>& pieces,
                    const std::vector<size_t>& breaks = {}) {
    ChannelActivity activity;
    size_t done = 0;
    for (size_t k = 0; done < samples.size(); ++k) {
        size_t piece = std::min(pieces[k % pieces.size()], samples.size() - done);
        for (const size_t at : breaks)
            if (at > done && at < done + piece) piece = at - done;
        if (std::find(breaks.begin(), breaks.end(), done) != breaks.end()) activity.Break();
        activity.Feed(std::span<const uint16_t>(samples).subspan(done, piece));
        done += piece;
    }
    activity.Finish();
    return activity;
}

//! Clocks that change their speed every 200 samples, each channel through its own periods:
//! words that repeat for a while, then differ.
std::vector<uint16_t> ChangingClocks(size_t count) {
    const size_t halves[] = {1, 2, 3, 32, 64, 5, 1, 200, 4};
    std::vector<uint16_t> samples(count);
    for (int channel = 0; channel < 16; ++channel) {
        bool level = false;
        size_t left = 1;
        for (size_t i = 0; i < count; ++i) {
            const size_t half =
                halves[(i / 200 + static_cast<size_t>(channel)) % std::size(halves)];
            if (--left == 0) {
                level = !level;
                left = half;
            }
            if (level) samples[i] = static_cast<uint16_t>(samples[i] | 1u << channel);
        }
    }
    return samples;
}

//! Words alike from the second on, high from their sample 5 to 59, after a first word high
//! from 20 to 29: the shortest low pulse runs across each pair of the words alike (60 to 68),
//! unlike the one between the first two.
std::vector<uint16_t> PulsesAcrossWords() {
    std::vector<uint16_t> samples(6 * 64, 0);
    for (size_t i = 20; i < 30; ++i) samples[i] = 1;
    for (size_t word = 1; word < 6; ++word)
        for (size_t i = 5; i < 60; ++i) samples[word * 64 + i] = 1;
    return samples;
}

std::vector<uint16_t> Pattern(SignalPattern::Kind kind, size_t count, uint32_t duty = 25) {
    std::vector<uint16_t> samples(count);
    SignalPattern(kind, 8'000'000, duty, 115200)
        .Fill(samples.data(), 0, static_cast<uint32_t>(count));
    return samples;
}

}  // namespace

TEST(ChannelActivityTest, TheCounterTogglesD0EverySampleAndD15Every32768) {
    const uint64_t count = 4 * 65536 + 123;
    const ChannelActivity activity = Fed(exporttest::Counter(count), {1 << 18});
    const Figures& d0 = activity.Of(0);
    EXPECT_EQ(d0.transitions, count - 1);
    EXPECT_EQ(d0.shortestHigh, 1u);
    EXPECT_EQ(d0.shortestLow, 1u);
    EXPECT_EQ(d0.Period(), 2.0);
    const Figures& d15 = activity.Of(15);
    EXPECT_EQ(d15.transitions, 8u);  // at 32768, 65536, ... 262144
    EXPECT_EQ(d15.firstEdge, 32768u);
    EXPECT_EQ(d15.lastEdge, 8u * 32768);
    EXPECT_EQ(d15.shortestHigh, 32768u);
    EXPECT_EQ(d15.shortestLow, 32768u);
    EXPECT_EQ(d15.Period(), 65536.0);
    for (int c = 0; c < 16; ++c) EXPECT_EQ(activity.Of(c).samples, count);
}

TEST(ChannelActivityTest, APwmGivesItsDutyAndItsPeriod) {
    for (const uint32_t duty : {1u, 25u, 50u, 99u}) {
        SCOPED_TRACE("duty " + std::to_string(duty));
        const ChannelActivity activity =
            Fed(Pattern(SignalPattern::Kind::Pwm, 100'000, duty), {4096});
        const Figures& d0 = activity.Of(0);
        EXPECT_EQ(d0.high, 100'000u * duty / 100);
        EXPECT_EQ(d0.shortestHigh, 10u * duty);
        EXPECT_EQ(d0.shortestLow, 1000u - 10u * duty);
        EXPECT_EQ(d0.Period(), 1000.0);
        EXPECT_EQ(activity.Of(3).transitions, 0u);
        EXPECT_FALSE(activity.Of(3).firstLevel);
        EXPECT_TRUE(activity.Of(8).firstLevel);
        EXPECT_EQ(activity.Of(8).high, 100'000u);
    }
}

TEST(ChannelActivityTest, AUartLineIsNoRegularClock) {
    const ChannelActivity activity = Fed(Pattern(SignalPattern::Kind::Uart, 200'000), {65536});
    const Figures& d1 = activity.Of(1);
    EXPECT_GT(d1.transitions, 100u);
    EXPECT_EQ(d1.shortestLow, 69u);  // one bit at 115200 baud and 8 MHz
    EXPECT_FALSE(d1.Period());
}

TEST(ChannelActivityTest, NoEdgeOrPulseIsCountedAcrossABreak) {
    // D0 high before the break, low after it: no edge there, and the runs it cuts are no
    // pulses.
    std::vector<uint16_t> samples(300, 0);
    std::fill(samples.begin() + 100, samples.begin() + 200, 1);  // a pulse of 100
    std::fill(samples.begin() + 230, samples.begin() + 250, 1);  // one of 20, then a break at 250
    const ChannelActivity activity = Fed(samples, {64}, {250});
    const Figures& d0 = activity.Of(0);
    EXPECT_EQ(d0.transitions, 3u);     // 100, 200, 230; not 250
    EXPECT_EQ(d0.shortestHigh, 100u);  // the 20 high samples before the break are no pulse
    EXPECT_EQ(d0.shortestLow, 30u);
    EXPECT_EQ(d0.lastEdge, 230u);
}

TEST(ChannelActivityTest, AgreesWithASampleBySampleCountInPiecesOfAnySize) {
    struct Case {
        const char* name;
        std::vector<uint16_t> samples;
        std::vector<size_t> pieces;
        std::vector<size_t> breaks;
    };
    const std::vector<Case> cases = {
        {"busy lines, whole batches", exporttest::Busy(20'000), {4096}, {}},
        {"busy lines, odd pieces", exporttest::Busy(20'000), {1, 63, 65, 127, 4097}, {}},
        {"busy lines, breaks", exporttest::Busy(20'000), {1000}, {1, 64, 500, 4096, 9999}},
        {"random lines", Pattern(SignalPattern::Kind::Random, 10'000), {777}, {300}},
        {"a counter from 65000", exporttest::Counter(9000, 65000), {100, 5000}, {}},
        {"clocks changing speed", ChangingClocks(20'000), {4096, 3000}, {}},
        {"pulses across words", PulsesAcrossWords(), {4096}, {}},
        {"one sample", {0xFFFF}, {1}, {}},
        {"short pulses in one word", {0, 1, 0, 0, 1, 1, 0, 1, 1, 1, 0}, {64}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChannelActivity activity = Fed(c.samples, c.pieces, c.breaks);
        for (int channel = 0; channel < 16; ++channel)
            EXPECT_EQ(activity.Of(channel), Reference(c.samples, channel, c.breaks))
                << "channel " << channel;
    }
}
