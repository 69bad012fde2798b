#include "device/SignalPattern.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace {

constexpr std::array<std::string_view, 5> kNames = {"counter", "pwm", "uart", "random", "quiet"};

//! The UART's text, sent over and over.
constexpr std::string_view kUartText = "digirec simulated UART 0123456789\r\n";
//! Bit times per byte: the start bit, eight data bits, the stop bit and one idle bit.
constexpr uint64_t kUartSlots = 11;

//! Sets line over samples [from, to) of buffer when high; buffer holds the lines low there.
void Raise(uint16_t* buffer, uint32_t from, uint32_t to, uint16_t line, bool high) {
    if (!high) return;
    for (uint32_t i = from; i < to; ++i) buffer[i] = static_cast<uint16_t>(buffer[i] | line);
}

//! Fills count samples from stream position first with line following level: level(position)
//! gives the line's level there and how many samples it keeps it, so the work goes by runs,
//! not by samples (unpaced benchmarks make gigabytes of these).
template <typename Level>
void FillRuns(uint16_t* buffer, uint64_t first, uint32_t count, uint16_t line, Level level) {
    uint32_t done = 0;
    while (done < count) {
        const auto [high, run] = level(first + done);
        const auto to = static_cast<uint32_t>(std::min<uint64_t>(count, done + run));
        Raise(buffer, done, to, line, high);
        done = to;
    }
}

struct Run {
    bool high;
    uint64_t samples;
};

//! A 64-bit mix of x (splitmix64's finaliser): random-looking lines from a stream position.
uint64_t Mixed(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

}  // namespace

SignalPattern::SignalPattern(Kind kind, uint32_t clockHz, uint32_t dutyPercent, uint32_t baud)
    : kind_(kind),
      pwmHigh_(uint64_t{PwmPeriod} * std::min<uint32_t>(dutyPercent, 100) / 100),
      uartBit_(std::max<uint64_t>(1, (uint64_t{clockHz} + baud / 2) / std::max<uint32_t>(baud, 1))),
      slowClockHalf_(std::max<uint64_t>(1, clockHz / 2)) {}

void SignalPattern::Fill(uint16_t* buffer, uint64_t first, uint32_t count) const {
    if (kind_ == Kind::Counter) {
        // A plain loop, so that it vectorises.
        const auto start = static_cast<uint16_t>(first);
        for (uint32_t i = 0; i < count; ++i) buffer[i] = static_cast<uint16_t>(start + i);
        return;
    }
    if (kind_ == Kind::Random) {
        FillRandom(buffer, first, count);
        return;
    }
    std::fill(buffer, buffer + count, HeldHigh);
    FillSlowClock(buffer, first, count);
    if (kind_ == Kind::Pwm) FillPwm(buffer, first, count);
    if (kind_ == Kind::Uart) FillUart(buffer, first, count);
}

void SignalPattern::FillPwm(uint16_t* buffer, uint64_t first, uint32_t count) const {
    const uint64_t high = pwmHigh_;
    FillRuns(buffer, first, count, PwmLine, [high](uint64_t position) {
        const uint64_t phase = position % PwmPeriod;
        return phase < high ? Run{true, high - phase} : Run{false, PwmPeriod - phase};
    });
}

void SignalPattern::FillUart(uint16_t* buffer, uint64_t first, uint32_t count) const {
    const uint64_t bit = uartBit_;
    FillRuns(buffer, first, count, UartLine, [bit](uint64_t position) {
        const uint64_t slot = position / bit;
        const uint64_t byte = slot / kUartSlots;
        const uint64_t within = slot % kUartSlots;
        const auto value = static_cast<unsigned char>(kUartText[byte % kUartText.size()]);
        bool high = true;               // the stop bit and the idle bit
        if (within == 0) high = false;  // the start bit
        if (within >= 1 && within <= 8) high = (value >> (within - 1) & 1u) != 0;
        return Run{high, bit - position % bit};
    });
}

void SignalPattern::FillSlowClock(uint16_t* buffer, uint64_t first, uint32_t count) const {
    const uint64_t half = slowClockHalf_;
    FillRuns(buffer, first, count, SlowClockLine, [half](uint64_t position) {
        return Run{(position / half) % 2 == 1, half - position % half};
    });
}

void SignalPattern::FillRandom(uint16_t* buffer, uint64_t first, uint32_t count) {
    // Four samples from each mixed word, aligned to the stream position.
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t position = first + i;
        buffer[i] = static_cast<uint16_t>(Mixed(position / 4) >> (16 * (position % 4)));
    }
}

SignalPattern::Kind SignalPattern::KindNamed(std::string_view name) {
    for (size_t k = 0; k < kNames.size(); ++k)
        if (kNames[k] == name) return static_cast<Kind>(k);
    throw std::invalid_argument("unknown pattern '" + std::string(name) + "': expected " + Names());
}

std::string SignalPattern::Names() {
    std::string names;
    for (const std::string_view name : kNames) {
        if (!names.empty()) names += '|';
        names += name;
    }
    return names;
}
