/*
 * Turns a command-line duration into milliseconds and back again, both ways driven by one table of
 * units. Parsing splits the text at the first character that is neither digit nor dot and needs an
 * exact match for the rest, so signs, spaces and exponents are refused.
 */
#include "description/DurationText.h"

#include <array>
#include <charconv>
#include <cmath>

namespace {

struct Unit {
    std::string_view name;
    uint64_t ms;
};

// Largest first, so that DurationText finds the largest exact one.
constexpr std::array<Unit, 4> kUnits{{{"h", 3'600'000}, {"m", 60'000}, {"s", 1'000}, {"ms", 1}}};

}  // namespace

std::optional<uint64_t> ParseDurationMs(std::string_view text) {
    const size_t unitAt = text.find_first_not_of("0123456789.");
    if (unitAt == 0 || unitAt == std::string_view::npos) return std::nullopt;
    const std::string_view number = text.substr(0, unitAt);
    const std::string_view unitName = text.substr(unitAt);
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // A number such as "1.2.3" stops at its second dot, leaving end short, and is refused.
    if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
    for (const Unit& unit : kUnits) {
        if (unit.name != unitName) continue;
        // "1.5m" gives 1.5 * 60,000 = 90,000; "0.4ms" rounds to 0 and is refused below.
        const double ms = std::round(value * static_cast<double>(unit.ms));
        // A whole year is more than any capture; beyond it the count would only mislead.
        if (!(ms >= 1.0) || ms > 366.0 * 24 * 3'600'000) return std::nullopt;
        return static_cast<uint64_t>(ms);
    }
    return std::nullopt;
}

std::string DurationText(uint64_t ms) {
    for (const Unit& unit : kUnits) {
        if (ms % unit.ms == 0) return std::to_string(ms / unit.ms) + std::string(unit.name);
    }
    return std::to_string(ms) + "ms";
}
