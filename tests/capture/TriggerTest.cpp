// Trigger conditions: read from the command line's words, and found at the exact sample, in
// any frame, at a frame's first or last sample, across frames, and never across a gap.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "capture/TriggerCondition.h"
#include "capture/TriggerScan.h"

namespace {

using Kind = TriggerCondition::Kind;

// Parses the text and resolves its width against the clock. A failure in either step is thrown
// with its message, so a mistyped condition fails its test with the reason instead of
// dereferencing an empty optional. The default clock of 0 is enough for levels, edges and widths
// written in samples; a width in time needs a real clock.
TriggerCondition Condition(const std::string& text, double clockHz = 0) {
    TriggerCondition::Parsed parsed = TriggerCondition::Parse(text);
    if (!parsed.condition) throw std::invalid_argument(parsed.problem);
    const std::string problem = parsed.condition->Resolve(clockHz);
    if (!problem.empty()) throw std::invalid_argument(problem);
    return *parsed.condition;
}

// What one text must parse to. Fields a kind does not use stay 0 and are not compared: channel
// counts for edges and pulses, mask and value for patterns, width for pulses.
struct ParseCase {
    const char* text;
    Kind kind;
    uint16_t mask;
    uint16_t value;
    int channel;
    uint64_t width;  //!< In samples, at 8 MHz for a time
};

class TriggerParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(TriggerParseTest, ReadsEachWrittenForm) {
    const ParseCase& c = GetParam();
    // 8 MHz makes a sample 125 ns, so 10us comes to 80 samples, 2us to 16 and 250ns to 2.
    const TriggerCondition condition = Condition(c.text, 8e6);
    EXPECT_EQ(condition.Which(), c.kind);
    // The text must come back as it was written: "d15=fall" keeps its small d.
    EXPECT_EQ(condition.Text(), c.text);
    if (c.kind == Kind::Pattern) {
        EXPECT_EQ(condition.Mask(), c.mask);
        EXPECT_EQ(condition.Value(), c.value);
    } else {
        EXPECT_EQ(condition.Channel(), c.channel);
    }
    if (c.kind == Kind::PulseLonger || c.kind == Kind::PulseShorter) {
        EXPECT_EQ(condition.WidthSamples(), c.width);
    }
}

// Levels fold into one mask and value: "D0=1,D4=0" tests bits 0 and 4 (mask 0x0011) and wants only
// bit 0 set (value 0x0001). A pattern without a mask tests all 16 bits, and decimal 4660 is
// 0x1234. A width without a unit is a count of samples.
INSTANTIATE_TEST_SUITE_P(
    Trigger, TriggerParseTest,
    ::testing::Values(ParseCase{"D3=rise", Kind::Rise, 0, 0, 3, 0},
                      ParseCase{"d15=fall", Kind::Fall, 0, 0, 15, 0},
                      ParseCase{"D0=edge", Kind::Edge, 0, 0, 0, 0},
                      ParseCase{"D3=1", Kind::Pattern, 0x0008, 0x0008, 0, 0},
                      ParseCase{"D0=1,D4=0", Kind::Pattern, 0x0011, 0x0001, 0, 0},
                      ParseCase{"pattern=0x00F0/0x00FF", Kind::Pattern, 0x00FF, 0x00F0, 0, 0},
                      ParseCase{"pattern=4660", Kind::Pattern, 0xFFFF, 0x1234, 0, 0},
                      ParseCase{"D2=pulse>10us", Kind::PulseLonger, 0, 0, 2, 80},
                      ParseCase{"D2=pulse<2us", Kind::PulseShorter, 0, 0, 2, 16},
                      ParseCase{"D2=pulse<250ns", Kind::PulseShorter, 0, 0, 2, 2},
                      ParseCase{"D7=pulse>1000", Kind::PulseLonger, 0, 0, 7, 1000}));

struct RefusedCase {
    const char* text;
    const char* said;
};

class TriggerRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(TriggerRefusedTest, SaysWhatIsWrong) {
    const RefusedCase& c = GetParam();
    const TriggerCondition::Parsed parsed = TriggerCondition::Parse(c.text);
    EXPECT_FALSE(parsed.condition);
    // Only a part of the message is compared, so the wording around it may change.
    EXPECT_NE(parsed.problem.find(c.said), std::string::npos) << parsed.problem;
}

// The numbers sit just past a limit: D16 follows the last channel, 0x10000 needs a 17th bit, and
// 0x1F sets bit 4, which the mask 0x0F leaves out.
INSTANTIATE_TEST_SUITE_P(
    Trigger, TriggerRefusedTest,
    ::testing::Values(RefusedCase{"", "has no \"=\""}, RefusedCase{"D16=1", "D0 to D15"},
                      RefusedCase{"X3=1", "\"X3\" is no channel"},
                      RefusedCase{"D3=up", "\"up\" is no level, edge or pulse"},
                      RefusedCase{"D3=1,D3=0", "D3 is given twice"},
                      RefusedCase{"D3=rise,D4=1", "an edge or a pulse stands alone"},
                      RefusedCase{"pattern=0x1F/0x0F", "sets bits outside its mask"},
                      RefusedCase{"pattern=0x10000", "no 16-bit number"},
                      RefusedCase{"D2=pulse>", "no pulse width"},
                      RefusedCase{"D2=pulse>-5us", "no pulse width"},
                      RefusedCase{"D2=pulse>10m", "no pulse width"}));

TEST(Trigger, AWidthInTimeNeedsAClockThatIsKnownAndLongEnough) {
    // Parse accepts a width in time without knowing the clock; it is Resolve that refuses it.
    TriggerCondition external = *TriggerCondition::Parse("D2=pulse>10us").condition;
    EXPECT_NE(external.Resolve(0).find("give the width in samples"), std::string::npos);
    // At 8 MHz 10 ns is 0.08 of a sample, too short to be measured.
    TriggerCondition tooShort = *TriggerCondition::Parse("D2=pulse<10ns").condition;
    EXPECT_NE(tooShort.Resolve(8e6).find("under one sample"), std::string::npos);
    // A width in samples needs no clock.
    TriggerCondition samples = *TriggerCondition::Parse("D2=pulse<10").condition;
    EXPECT_EQ(samples.Resolve(0), "");
}

//! Where a condition is met, sample by sample: what the scan must find, however it works.
class ReferenceScan {
public:
    explicit ReferenceScan(const TriggerCondition& c) : c_(c) {}

    bool Take(uint16_t sample) {
        const bool level = ((sample >> c_.Channel()) & 1u) != 0;
        // Until one sample has been taken, at the start or after a gap, there is no level to
        // compare with, so neither edge can be met.
        const bool rise = known_ && !last_ && level;
        const bool fall = known_ && last_ && !level;
        bool met = false;
        switch (c_.Which()) {
            case Kind::Pattern:
                met = (sample & c_.Mask()) == c_.Value();
                break;
            case Kind::Rise:
                met = rise;
                break;
            case Kind::Fall:
                met = fall;
                break;
            case Kind::Edge:
                met = rise || fall;
                break;
            case Kind::PulseLonger:
            case Kind::PulseShorter:
                // A pulse is judged at its fall, the first low sample, and only if its rise was
                // seen. A line already high at the start or after a gap has no known width, so its
                // fall meets nothing.
                if (fall && high_) {
                    // Both comparisons are strict: a pulse of exactly the width is neither longer
                    // nor shorter.
                    met = c_.Which() == Kind::PulseLonger ? *high_ > c_.WidthSamples()
                                                          : *high_ < c_.WidthSamples();
                }
                break;
        }
        // These steps must follow the switch, which still needs the finished pulse's count at its
        // fall. The rise sets 0 and the same sample then adds 1, so low, high, high, low is judged
        // as 2 samples.
        if (rise) high_ = 0;
        if (!level) high_.reset();
        if (high_) ++*high_;
        known_ = true;
        last_ = level;
        return met;
    }
    // last_ may keep its old value: it is not looked at while known_ is false.
    void Break() {
        known_ = false;
        high_.reset();
    }

private:
    TriggerCondition c_;
    bool known_ = false;
    bool last_ = false;
    std::optional<uint64_t> high_;  //!< Samples high since a rise seen
};

//! Frames of the lengths given, with a gap after those listed in gapsAfter.
struct Feed {
    std::vector<std::vector<uint16_t>> frames;
    std::vector<size_t> gapsAfter;
};

//! Every sample where scan finds the condition, counted over all frames.
std::vector<uint64_t> AllFound(TriggerScan& scan, const Feed& feed) {
    std::vector<uint64_t> found;
    uint64_t start = 0;
    for (size_t f = 0; f < feed.frames.size(); ++f) {
        std::span<const uint16_t> rest(feed.frames[f]);
        uint64_t at = start;
        // Find counts from the start of rest, while at is the run's sample number of rest's first
        // element. A hit at 4 in a frame starting at 8192 is stored as 8196, and the search goes
        // on from 8197 with the scan's state kept. After a hit on a frame's last sample Find gets
        // an empty span and must return nothing for the loop to end.
        while (const std::optional<size_t> hit = scan.Find(rest)) {
            found.push_back(at + *hit);
            at += *hit + 1;
            rest = rest.subspan(*hit + 1);
        }
        start += feed.frames[f].size();
        // A gap changes the scan's state but not the numbering: the samples lost in it are not
        // counted.
        if (std::find(feed.gapsAfter.begin(), feed.gapsAfter.end(), f) != feed.gapsAfter.end())
            scan.Break();
    }
    return found;
}

std::vector<uint64_t> AllFound(ReferenceScan& scan, const Feed& feed) {
    std::vector<uint64_t> found;
    uint64_t at = 0;
    for (size_t f = 0; f < feed.frames.size(); ++f) {
        for (const uint16_t sample : feed.frames[f]) {
            if (scan.Take(sample)) found.push_back(at);
            ++at;
        }
        if (std::find(feed.gapsAfter.begin(), feed.gapsAfter.end(), f) != feed.gapsAfter.end())
            scan.Break();
    }
    return found;
}

//! Lines that change now and then, each at its own pace, in frames of awkward lengths (the
//! vector loops' tails, a frame of one sample, full frames), with gaps between some.
Feed SlowLines(unsigned seed) {
    // The standard fixes this generator's sequence, so a seed named in a failure gives the same
    // samples again.
    std::mt19937 random(seed);
    Feed feed;
    // Kept outside the loop over frames, so that the lines run on from one frame into the next and
    // edges and pulses can cross the boundary.
    uint16_t level = 0;
    const std::vector<size_t> lengths = {8192, 1, 63, 64, 65, 100, 8192, 17, 4096, 8192};
    for (size_t f = 0; f < lengths.size(); ++f) {
        std::vector<uint16_t> frame(lengths[f]);
        for (uint16_t& sample : frame) {
            // Line c flips with a chance of 1 in 4 << (c % 8) at each sample: D0 and D8 about
            // every 4 samples, D7 and D15 about every 512. This leaves both short and long pulses
            // to find.
            for (int c = 0; c < 16; ++c)
                if (random() % (4u << (c % 8)) == 0) level ^= static_cast<uint16_t>(1u << c);
            sample = level;
        }
        feed.frames.push_back(std::move(frame));
    }
    // Indexes into the frames: the gaps follow the frames of 64 and of 17 samples.
    feed.gapsAfter = {3, 7};
    return feed;
}

class TriggerFindTest : public ::testing::TestWithParam<const char*> {};

TEST_P(TriggerFindTest, FindsEverySampleWhereTheConditionIsMetAndNoOther) {
    const TriggerCondition condition = Condition(GetParam());
    for (unsigned seed = 1; seed <= 3; ++seed) {
        const Feed feed = SlowLines(seed);
        TriggerScan scan(condition);
        ReferenceScan reference(condition);
        const std::vector<uint64_t> want = AllFound(reference, feed);
        // Without a match the comparison below would hold for a scan that finds nothing.
        EXPECT_FALSE(want.empty());
        EXPECT_EQ(AllFound(scan, feed), want) << "seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Trigger, TriggerFindTest,
                         ::testing::Values("D0=rise", "D9=fall", "D15=edge", "D3=1",
                                           "D0=1,D4=0,D9=1", "pattern=0x0005/0x000F", "D1=pulse>20",
                                           "D1=pulse<6", "D12=pulse>100"));

struct PlaceCase {
    const char* name;
    const char* condition;
    Feed feed;
    std::optional<uint64_t> first;  //!< The first sample where it is met; none
};

// GoogleTest calls this to show the parameter in its output, here by name instead of by its bytes.
void PrintTo(const PlaceCase& c, std::ostream* out) {
    *out << c.name;
}

class TriggerPlaceTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(TriggerPlaceTest, IsFoundAtTheExactSample) {
    const PlaceCase& c = GetParam();
    TriggerScan scan(Condition(c.condition));
    const std::vector<uint64_t> found = AllFound(scan, c.feed);
    if (c.first) {
        ASSERT_FALSE(found.empty());
        // Only the first match is compared; later ones are allowed.
        EXPECT_EQ(found.front(), *c.first);
    } else {
        // The message is only built when the check fails, so front() is not reached on an empty
        // vector.
        EXPECT_TRUE(found.empty()) << found.front();
    }
}

//! A frame of count samples of value.
std::vector<uint16_t> Flat(size_t count, uint16_t value) {
    return std::vector<uint16_t>(count, value);
}

// Takes the frame by value and changes that copy. The index is not checked, so at must lie inside
// the frame.
std::vector<uint16_t> WithAt(std::vector<uint16_t> frame, size_t at, uint16_t value) {
    frame[at] = value;
    return frame;
}

// The value 8 is D3 alone and 32 is D5 alone. PulseAcrossFrames rises at 8191 and stays high for 1
// + 8000 samples, just over its width, so it is met at the fall, 8192 + 8000. PulseCutByAGapIsNone
// would be 11 samples wide if its frames were neighbours, but the gap hides its rise.
INSTANTIATE_TEST_SUITE_P(
    Trigger, TriggerPlaceTest,
    ::testing::Values(
        // A level is met by the run's very first sample; an edge needs a sample before it.
        PlaceCase{"LevelAtTheFirstSample", "D3=1", {{Flat(8192, 8)}, {}}, 0},
        PlaceCase{"NoEdgeBeforeTheFirstSample", "D3=rise", {{Flat(8192, 8)}, {}}, std::nullopt},
        PlaceCase{
            "EdgeAtAFramesLastSample", "D3=rise", {{WithAt(Flat(8192, 0), 8191, 8)}, {}}, 8191},
        PlaceCase{"EdgeAcrossFrames", "D3=rise", {{Flat(8192, 0), Flat(8192, 8)}, {}}, 8192},
        // A gap between: the levels on either side are not neighbours.
        PlaceCase{
            "NoEdgeAcrossAGap", "D3=fall", {{Flat(8192, 8), Flat(8192, 0)}, {0}}, std::nullopt},
        PlaceCase{"PulseAcrossFrames",
                  "D5=pulse>8000",
                  {{WithAt(Flat(8192, 0), 8191, 32), WithAt(Flat(8192, 32), 8000, 0)}, {}},
                  8192 + 8000},
        PlaceCase{"PulseCutByAGapIsNone",
                  "D5=pulse<100",
                  {{WithAt(Flat(8192, 0), 8191, 32), WithAt(Flat(8192, 32), 10, 0)}, {0}},
                  std::nullopt},
        PlaceCase{"PulseOfExactlyTheWidthIsNeither",
                  "D5=pulse>10",
                  {{[] {
                       std::vector<uint16_t> frame = Flat(100, 0);
                       // High from 50 to 59, ten samples, with the fall at 60.
                       for (size_t i = 50; i < 60; ++i) frame[i] = 32;
                       return frame;
                   }()},
                   {}},
                  std::nullopt}));

}  // namespace
