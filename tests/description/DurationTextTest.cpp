/*
 * Checks both ways between a duration's text and its milliseconds. Reading gives either a whole
 * count of milliseconds or std::nullopt, with no partial result, and writing uses a whole number
 * of a single unit.
 */
#include "description/DurationText.h"

#include <gtest/gtest.h>

#include <optional>

TEST(DurationText, ReadsANumberAndItsUnit) {
    const struct {
        const char* text;
        std::optional<uint64_t> ms;
    } cases[] = {
        {"500ms", 500},
        {"10s", 10'000},
        {"5m", 300'000},
        {"2h", 7'200'000},
        {"1.5s", 1'500},
        {"0.5ms", 1},
        {"0.25m", 15'000},
        {"1ms", 1},
        {"8784h", 8784ull * 3'600'000},  // a leap year, the longest taken
        {"8785h", std::nullopt},
        {"10", std::nullopt},
        {"s", std::nullopt},
        {"0s", std::nullopt},
        {"0.4ms", std::nullopt},
        {"-1s", std::nullopt},
        {"1 s", std::nullopt},
        {"1S", std::nullopt},
        {"1sec", std::nullopt},
        {"1e3ms", std::nullopt},
        {"", std::nullopt},
        {"1.2.3s", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseDurationMs(c.text), c.ms) << c.text;
}

// 1,500 ms is no whole number of seconds, so it stays 1500ms.
TEST(DurationText, WritesTheLargestUnitThatIsExact) {
    EXPECT_EQ(DurationText(500), "500ms");
    EXPECT_EQ(DurationText(20'000), "20s");
    EXPECT_EQ(DurationText(1'500), "1500ms");
    EXPECT_EQ(DurationText(300'000), "5m");
    EXPECT_EQ(DurationText(7'200'000), "2h");
    EXPECT_EQ(DurationText(90'000), "90s");
}
