#include "export/DecimalWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {
std::string Written(DecimalWriter& writer, uint64_t value) {
    char text[DecimalWriter::Room + 8];
    return {text, writer.Write(text, value)};
}
}  // namespace

TEST(DecimalWriter, WritesNumbersAsTheirDigits) {
    DecimalWriter writer;
    // Every number up to six digits, one after another as times come.
    for (uint64_t value = 0; value <= 1'000'000; ++value)
        ASSERT_EQ(Written(writer, value), std::to_string(value));
    // Where the digits' word and its parts change, and numbers in any order.
    const uint64_t values[] = {9'999'999,
                               10'000'000,
                               99'999'999,
                               100'000'000,
                               100'000'001,
                               199'999'999,
                               200'000'000,
                               123'456'789'012,
                               10'000'000'000,
                               5,
                               1'000'000'000'000'000,
                               UINT64_MAX - 1,
                               UINT64_MAX,
                               100'000'000};
    for (const uint64_t value : values) ASSERT_EQ(Written(writer, value), std::to_string(value));
    // A stretch across a change of the digits before the last eight.
    for (uint64_t value = 299'999'000; value <= 300'001'000; ++value)
        ASSERT_EQ(Written(writer, value), std::to_string(value));
}
