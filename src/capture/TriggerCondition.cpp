/*
 * Turns the text of a trigger option into a condition that can be matched against 16-bit samples.
 * Parse splits the text at commas and fills one condition from the parts; the helpers above it
 * throw on bad text, and Parse turns that into a message, so a Wrong never leaves it. A pulse
 * width given as a time stays in seconds until Resolve is called with the clock rate; until then
 * the width in samples is 0.
 */
#include "capture/TriggerCondition.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace {

//! Why the text is no condition; caught in Parse, which puts the whole condition before it.
struct Wrong : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

//! The parts of text between commas.
std::vector<std::string_view> Parts(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t from = 0;
    while (true) {
        const size_t comma = text.find(',', from);
        // At the last part comma is npos, so the count is huge and substr clips it to the end of
        // the text. Empty text or a trailing comma yields an empty part, which Parse rejects for
        // having no "=".
        parts.push_back(text.substr(from, comma - from));
        if (comma == std::string_view::npos) return parts;
        from = comma + 1;
    }
}

//! "D3" or "d3": channel 3.
int ChannelOf(std::string_view name) {
    int channel = -1;
    const char* end = name.data() + name.size();
    if (name.size() >= 2 && (name[0] == 'D' || name[0] == 'd')) {
        const auto [stop, error] = std::from_chars(name.data() + 1, end, channel);
        // from_chars takes a minus sign and stops at the first character it can't use, so "D-1"
        // fails on the range and "D3x" on stop.
        if (error == std::errc() && stop == end && channel >= 0 && channel <= 15) return channel;
    }
    throw Wrong("\"" + std::string(name) + "\" is no channel: D0 to D15");
}

//! A 16-bit number, decimal or 0x hexadecimal.
uint16_t Word(std::string_view text) {
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    // Wider than the result, so that 0x10000 is read whole and refused by the range check instead
    // of being cut to 0.
    uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || error != std::errc() || stop != end || value > 0xFFFF) {
        throw Wrong("\"" + std::string(text) + "\" is no 16-bit number (0 to 0xFFFF)");
    }
    return static_cast<uint16_t>(value);
}

// Only one field counts: when seconds is set, samples is 0 and is no width.
struct Width {
    std::optional<double> seconds;  //!< With a unit
    uint64_t samples = 0;           //!< Without one
};

//! A pulse's width: a number of samples, or a number with a unit of time.
Width WidthOf(std::string_view text) {
    static constexpr struct {
        // "s" must come last: "10us" ends in "s" too, and would be tried as "10u" seconds.
        const char* unit;
        double seconds;
    } kUnits[] = {{"ns", 1e-9}, {"us", 1e-6}, {"ms", 1e-3}, {"s", 1.0}};
    const std::string whole(text);
    for (const auto& unit : kUnits) {
        if (!text.ends_with(unit.unit)) continue;
        const std::string_view number = text.substr(0, text.size() - std::strlen(unit.unit));
        double value = 0;
        const char* end = number.data() + number.size();
        const auto [stop, error] = std::from_chars(number.data(), end, value);
        // from_chars also reads "inf" and "nan"; isfinite refuses the first, and value > 0 the
        // second.
        if (!number.empty() && error == std::errc() && stop == end && value > 0 &&
            std::isfinite(value)) {
            return Width{value * unit.seconds, 0};
        }
        // The unit matched but its number is bad; the sample count below then fails on the unit's
        // letters, and the text is refused.
        break;
    }
    uint64_t samples = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, samples);
    if (!text.empty() && error == std::errc() && stop == end && samples > 0)
        return Width{{}, samples};
    throw Wrong("\"" + whole + "\" is no pulse width: a number of samples, or a time such as " +
                "500ns, 10us or 2ms");
}

}  // namespace

TriggerCondition::Parsed TriggerCondition::Parse(std::string_view text) {
    Parsed parsed;
    try {
        TriggerCondition c;
        c.text_ = text;
        const std::vector<std::string_view> parts = Parts(text);
        for (const std::string_view part : parts) {
            const size_t equals = part.find('=');
            if (equals == std::string_view::npos) {
                throw Wrong("\"" + std::string(part) + "\" has no \"=\"");
            }
            const std::string_view name = part.substr(0, equals);
            const std::string_view what = part.substr(equals + 1);
            if (name == "pattern") {
                const size_t slash = what.find('/');
                c.value_ = Word(what.substr(0, slash));
                c.mask_ = slash == std::string_view::npos ? 0xFFFF : Word(what.substr(slash + 1));
                // A sample is masked before it is compared with the value. With 0x00F0/0x000F the
                // masked sample is at most 0x000F and never equals 0x00F0.
                if ((c.value_ & ~c.mask_) != 0) {
                    throw Wrong("the pattern " + std::string(what) +
                                " sets bits outside its mask: they could never match");
                }
                if (parts.size() > 1) throw Wrong("a pattern stands alone");
                continue;
            }
            const int channel = ChannelOf(name);
            const uint16_t bit = static_cast<uint16_t>(1u << channel);
            if (what == "0" || what == "1") {
                // The mask records which channels were named, so D0=0,D0=1 is caught although the
                // first part set no value bit. Levels keep the default kind, Pattern: D3=1,D0=0
                // gives mask 0x0009 and value 0x0008.
                if ((c.mask_ & bit) != 0) {
                    throw Wrong(std::string(name) + " is given twice");
                }
                c.mask_ |= bit;
                if (what == "1") c.value_ |= bit;
                continue;
            }
            if (parts.size() > 1) {
                throw Wrong("only levels (D0=1,D4=0) go together; an edge or a pulse stands alone");
            }
            c.channel_ = channel;
            if (what == "rise") {
                c.kind_ = Kind::Rise;
            } else if (what == "fall") {
                c.kind_ = Kind::Fall;
            } else if (what == "edge") {
                c.kind_ = Kind::Edge;
            } else if (what.starts_with("pulse>") || what.starts_with("pulse<")) {
                // Index 5 is the sign right after "pulse"; the width starts at 6.
                c.kind_ = what[5] == '>' ? Kind::PulseLonger : Kind::PulseShorter;
                const Width width = WidthOf(what.substr(6));
                c.widthSeconds_ = width.seconds;
                c.widthSamples_ = width.samples;
            } else {
                throw Wrong("\"" + std::string(what) + "\" is no level, edge or pulse (" +
                            std::string(name) + "=1, =0, =rise, =fall, =edge, =pulse>10us, " +
                            "=pulse<2us)");
            }
        }
        // Reached only when every part was accepted, so a failure leaves condition empty and sets
        // problem instead.
        parsed.condition = std::move(c);
    } catch (const Wrong& wrong) {
        parsed.problem = "\"" + std::string(text) + "\" is no trigger condition: " + wrong.what();
    }
    return parsed;
}

std::string TriggerCondition::Resolve(double clockHz) {
    // Edges, levels and widths in samples need no clock, so they succeed even at clockHz 0.
    if (!widthSeconds_) return {};
    if (clockHz <= 0) {
        return "the trigger " + text_ +
               " gives a time, but the board's clock is external and its rate unknown: give " +
               "the width in samples";
    }
    // 10us at 50 MHz gives 500 samples; rounding also absorbs the error of the floating-point
    // product. widthSeconds_ stays set, so a later call with another clock computes afresh.
    const double samples = std::round(*widthSeconds_ * clockHz);
    if (samples < 1) {
        return "the trigger " + text_ + " gives a width under one sample at the board's clock";
    }
    // Keeps the cast below within uint64_t, whose largest value is about 1.8e19; converting a
    // larger double is undefined.
    if (samples > 1e18) return "the trigger " + text_ + " gives a width too long to count";
    widthSamples_ = static_cast<uint64_t>(samples);
    return {};
}
