/*
 * Checks the simulated signals sample by sample. Filled generates any stretch of a pattern from
 * its absolute position, which lets the tests join stretches, look just around an edge, or hand a
 * serial line to Decoded, which turns it back into text. The last test follows the pattern's
 * settings from their text form.
 */
#include "device/SignalPattern.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "device/SimulatedBoardSettings.h"

namespace {

using Kind = SignalPattern::Kind;

std::vector<uint16_t> Filled(const SignalPattern& pattern, uint64_t first, uint32_t count) {
    std::vector<uint16_t> samples(count);
    pattern.Fill(samples.data(), first, count);
    return samples;
}

//! The bytes a UART line carries, read the way a receiver does: a falling edge starts a byte,
//! its bits sampled in their middles.
std::string Decoded(const std::vector<uint16_t>& samples, uint16_t line, size_t bit) {
    std::string text;
    // Starts at 1 because the sample before is needed to see an edge, and stops while ten bit
    // times still fit, so no bit is read past the end.
    for (size_t i = 1; i + 10 * bit < samples.size(); ++i) {
        if (!((samples[i - 1] & line) != 0 && (samples[i] & line) == 0)) continue;
        unsigned value = 0;
        for (unsigned b = 0; b < 8; ++b)
            if ((samples[i + bit / 2 + (b + 1) * bit] & line) != 0) value |= 1u << b;
        text += static_cast<char>(value);
        // Skips the rest of the byte, or falling edges between its data bits would be taken for
        // start bits. With 100 samples a bit and an edge at i, the bits are read at i + 150 to i +
        // 850, lowest first, and the search resumes at i + 901, in the stop bit.
        i += 9 * bit;
    }
    return text;
}

}  // namespace

TEST(SignalPatternTest, EveryPatternJoinsUpAcrossFramesOfAnySize) {
    for (const Kind kind : {Kind::Counter, Kind::Pwm, Kind::Uart, Kind::Random, Kind::Quiet}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const SignalPattern pattern(kind, 1'000'000, 30, 9600);
        const std::vector<uint16_t> whole = Filled(pattern, 5, 20'000);
        std::vector<uint16_t> pieces;
        for (uint32_t at = 0; at < 20'000;) {
            // Pieces of 1, 2, 4, 8 and more samples, at most 997, cut the signal at irregular
            // places. At 9600 baud a bit lasts about 104.17 samples, so rounding that restarted
            // with each piece would show.
            const uint32_t count = std::min<uint32_t>(20'000 - at, 1 + at % 997);
            const auto piece = Filled(pattern, 5 + at, count);
            pieces.insert(pieces.end(), piece.begin(), piece.end());
            at += count;
        }
        EXPECT_EQ(pieces, whole);
    }
}

TEST(SignalPatternTest, TheLinesHaveTheirShapes) {
    const uint32_t clock = 1'000'000;
    const auto pwm = Filled(SignalPattern(Kind::Pwm, clock, 30, 9600), 0, 3000);
    for (size_t i = 0; i < pwm.size(); ++i) {
        // A period of 1000 samples at this clock, high for the first 30 percent of it.
        EXPECT_EQ((pwm[i] & SignalPattern::PwmLine) != 0, i % 1000 < 300) << i;
        EXPECT_EQ(pwm[i] & 0xFF08, SignalPattern::HeldHigh) << "quiet lines, at " << i;
    }
    // From the idle bit after the first byte (100 samples a bit, 11 bits a byte), so that the
    // first falling edge is a start bit.
    const auto uart = Filled(SignalPattern(Kind::Uart, clock, 30, 10'000), 1000, 100 * 11 * 40);
    const std::string text = Decoded(uart, SignalPattern::UartLine, 100);
    EXPECT_NE(text.find("igirec simulated UART 0123"), std::string::npos) << text;
    // The slow clock: a second at the clock, half of it high.
    const SignalPattern quiet(Kind::Quiet, clock, 30, 9600);
    // Bit 2 rises at sample 500,000 and falls at 1,000,000; each pair holds the samples on either
    // side of the edge.
    EXPECT_EQ(Filled(quiet, clock / 2 - 1, 2), (std::vector<uint16_t>{0xFF00, 0xFF04}));
    EXPECT_EQ(Filled(quiet, clock - 1, 2), (std::vector<uint16_t>{0xFF04, 0xFF00}));
    EXPECT_EQ(Filled(SignalPattern(Kind::Counter, clock, 0, 1), 65535, 2),
              (std::vector<uint16_t>{0xFFFF, 0}));
}

TEST(SignalPatternTest, TheSettingsChooseIt) {
    EXPECT_EQ(SimulatedBoardSettings::Parse("").pattern, Kind::Counter);
    const auto settings = SimulatedBoardSettings::Parse("pattern=uart,baud=9600,duty=40");
    EXPECT_EQ(settings.pattern, Kind::Uart);
    EXPECT_EQ(settings.baud, 9600u);
    EXPECT_EQ(settings.dutyPercent, 40u);
    // An unknown name, a percentage above 100, a rate of zero, and a key without its value.
    for (const char* wrong : {"pattern=saw", "duty=101", "baud=0", "pattern"}) {
        SCOPED_TRACE(wrong);
        EXPECT_THROW(SimulatedBoardSettings::Parse(wrong), std::invalid_argument);
    }
    EXPECT_NE(SimulatedBoardSettings::Help().find("pattern=NAME"), std::string::npos);
}
