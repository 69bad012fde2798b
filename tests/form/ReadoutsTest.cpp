/*
 * Pins down the texts and numbers the form shows while it captures: digits in groups, error and
 * progress lines, and the throughput with its running average. Each table feeds one parameterised
 * test that calls a function without a form or a device, so a failure points straight at the
 * arithmetic or the wording. The throughput passes through two of them: NextThroughput works out
 * the value and ThroughputText rounds and groups it.
 */
#include "form/Readouts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "description/GroupedDigits.h"

namespace {

struct GroupCase {
    int groupSize;
    const char* digits;
    const char* grouped;
};

// GoogleTest finds this by argument type and prints the case with it when a test fails, instead of
// the struct's raw bytes.
void PrintTo(const GroupCase& c, std::ostream* out) {
    *out << c.groupSize << ", \"" << c.digits << '"';
}

class GroupDigitsTest : public ::testing::TestWithParam<GroupCase> {};

TEST_P(GroupDigitsTest, PutsABlankBetweenGroupsFromTheRight) {
    const GroupCase& c = GetParam();
    EXPECT_EQ(GroupDigits(c.groupSize, c.digits), c.grouped);
}

// A minus sign counts as a character like the digits: "-123" has four, so the sign is split off as
// "- 123", while "-1234" gives "-1 234".
INSTANTIATE_TEST_SUITE_P(
    Readouts, GroupDigitsTest,
    ::testing::Values(GroupCase{3, "0", "0"}, GroupCase{3, "999", "999"},
                      GroupCase{3, "8192", "8 192"}, GroupCase{3, "524288", "524 288"},
                      GroupCase{3, "1048576", "1 048 576"}, GroupCase{3, "-123", "- 123"},
                      GroupCase{3, "-1234", "-1 234"}, GroupCase{3, "", ""},
                      GroupCase{1, "123", "1 2 3"}, GroupCase{2, "12345", "1 23 45"},
                      GroupCase{4, "1234", "1234"}));

TEST(GroupDigits, RefusesGroupsOfNoCharacters) {
    EXPECT_THROW(GroupDigits(0, "123"), std::invalid_argument);
    EXPECT_THROW(GroupDigits(-3, "123"), std::invalid_argument);
}

// One pair of values goes to both functions, which show b differently: 121 is "#121" as an error
// code but "79" as a count.
struct ReportCase {
    uint32_t a;
    uint32_t b;
    const char* frameError;    // FrameErrorText(a, b)
    const char* saveProgress;  // SaveProgressText(a, b)
};

void PrintTo(const ReportCase& c, std::ostream* out) {
    *out << c.a << ", " << c.b;
}

class ReportLineTest : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ReportLineTest, ShowsCodesInSignedDecimalAndCountsInHex) {
    const ReportCase& c = GetParam();
    EXPECT_EQ(FrameErrorText(c.a, c.b), c.frameError);
    EXPECT_EQ(SaveProgressText(c.a, c.b), c.saveProgress);
}

// The codes at the ends of the range show the signed reading: 0xFFFFFFFF becomes -1 and 0x80000000
// becomes -2147483648, while the counts stay unsigned hex.
INSTANTIATE_TEST_SUITE_P(
    Readouts, ReportLineTest,
    ::testing::Values(
        ReportCase{31, 121, "Error #121 at 1F", "1F/79"},
        ReportCase{0, 0xFFFFFFFF, "Error #-1 at 0", "0/FFFFFFFF"},
        ReportCase{0, 0, "Error #0 at 0", "0/0"},
        ReportCase{26, 1000, "Error #1000 at 1A", "1A/3E8"},
        ReportCase{0xFFFFFFFF, 0x80000000, "Error #-2147483648 at FFFFFFFF", "FFFFFFFF/80000000"},
        ReportCase{0xABCDEF, 0x7FFFFFFF, "Error #2147483647 at ABCDEF", "ABCDEF/7FFFFFFF"}));

struct ThroughputTextCase {
    float throughput;
    const char* text;
};

void PrintTo(const ThroughputTextCase& c, std::ostream* out) {
    *out << c.throughput;
}

class ThroughputTextTest : public ::testing::TestWithParam<ThroughputTextCase> {};

// Ties go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4; 2.4999998 lies just below the tie
// and gives 2 in any case.
TEST_P(ThroughputTextTest, RoundsHalfToEvenAndGroupsTheDigits) {
    EXPECT_EQ(ThroughputText(GetParam().throughput), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Readouts, ThroughputTextTest,
    ::testing::Values(ThroughputTextCase{0.0f, "Throughput: 0 T/s"},
                      ThroughputTextCase{2.5f, "Throughput: 2 T/s"},
                      ThroughputTextCase{3.5f, "Throughput: 4 T/s"},
                      ThroughputTextCase{2.4999998f, "Throughput: 2 T/s"},
                      ThroughputTextCase{524288.0f, "Throughput: 524 288 T/s"},
                      ThroughputTextCase{8273.919921875f, "Throughput: 8 274 T/s"},
                      ThroughputTextCase{80000000.0f, "Throughput: 80 000 000 T/s"}));

// Counter ticks per second in these cases: 8192 samples in 10,000,000 ticks are 8192 per second,
// in half as many 16384.
constexpr int64_t kFrequency = 10'000'000;

struct RateCase {
    const char* name;
    float throughput;
    bool firstSample;
    uint32_t samples;
    uint32_t ticks;
    // Empty when the frame gives no usable rate, which the table expects for tick counts of 0 and
    // 0xFFFFFFFF.
    std::optional<float> next;
};

void PrintTo(const RateCase& c, std::ostream* out) {
    *out << c.name;
}

// A first sample replaces the old value; later ones count for one hundredth. From 8192 with a
// frame at 16384: 0.99 * 8192 + 0.01 * 16384 = 8273.92, stored as the nearest float.
const RateCase kRateCases[] = {
    {"FirstSampleIsTheFramesOwnRate", 123.0f, true, 8192, kFrequency, 8192.0f},
    {"FirstSampleOfHalfASecond", 0.0f, true, 8192, kFrequency / 2, 16384.0f},
    {"EqualRateStaysExact", 8192.0f, false, 8192, kFrequency, 8192.0f},
    {"DoubleRateAddsOnePercent", 8192.0f, false, 8192, kFrequency / 2, 8273.919921875f},
    {"FromNothing", 0.0f, false, 8192, kFrequency, 81.92f},
    // Samples times the frequency overflows 32 bits; the first sample forms it in 64.
    {"LargeProductOfFirstSample", 0.0f, true, 0xFFFFFFFF, 0xFFFFFFFE, 10000000.0f},
    // Computed in double precision (or with the x87 unit set to 53 bits, as Windows starts
    // threads), this blend rounds to the float below it, 8118.13379f.
    {"ExtendedPrecisionDecidesTheRounding", 8192.0f, false, 8192, 101713015, 8118.13428f},
    {"TicksThatDidNotFitAreDropped", 8192.0f, true, 8192, 0xFFFFFFFF, std::nullopt},
    {"NoTicksAreDropped", 8192.0f, false, 8192, 0, std::nullopt},
    {"NoTicksOfAFirstSampleAreDropped", 8192.0f, true, 8192, 0, std::nullopt},
};

class NextThroughputTest : public ::testing::TestWithParam<RateCase> {};

TEST_P(NextThroughputTest, BlendsTheFramesRateIntoTheRunningValue) {
    const RateCase& c = GetParam();
    // Compared exactly, not within a tolerance, because one case differs from the wrong result
    // only in the float's last place.
    EXPECT_EQ(NextThroughput(c.throughput, c.firstSample, c.samples, c.ticks, kFrequency), c.next);
}

INSTANTIATE_TEST_SUITE_P(Readouts, NextThroughputTest, ::testing::ValuesIn(kRateCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
