/*
 * Turns the text of a simulated board's settings into a SimulatedBoardSettings, and produces the
 * help text and the completion words from the same table, kKeys, so the three cannot disagree on
 * which keys exist. Parse cuts the text at commas and hands each item to ApplyItem, which finds
 * the key's row, checks whether a value belongs there, and lets the row's function convert and
 * store it. Defaults that depend on other settings are settled only after the last item, so the
 * order of different keys does not matter; of a repeated key the last one wins. Bad input surfaces
 * as std::invalid_argument.
 */
#include "device/SimulatedBoardSettings.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "device/SimulatedBoard.h"

namespace {

using Settings = SimulatedBoardSettings;

std::string Quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// Strips spaces and tabs from both ends; text of nothing else gives an empty view. The result
// points into the caller's characters, so it lives no longer than they do.
std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

//! A decimal or 0x-hexadecimal number within [low, high], or an error naming key and value.
template <typename T>
T Number(std::string_view key, std::string_view value, T low = 0,
         T high = std::numeric_limits<T>::max()) {
    // The prefix is stripped from this copy only, so the error message can still quote the value
    // as the user wrote it.
    std::string_view digits = value;
    int base = 10;
    // More than two characters are required, so a bare "0x" stays decimal: parsing stops at the x
    // and the value is rejected below. "0x10" becomes "10" in base 16, which is 16.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
        base = 16;
    }
    T number{};
    // from_chars skips no blanks, accepts no plus sign and reports a number too large for T as an
    // error instead of wrapping it.
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), number, base);
    // Comparing end with the end of the text rejects trailing characters: "12k" parses as 12 but
    // stops at the k. The bounds are inclusive.
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() ||
        number < low || number > high) {
        throw std::invalid_argument("bad value " + Quoted(value) + " for simulated-board setting " +
                                    Quoted(key) + ": expected a number from " +
                                    std::to_string(low) + " to " + std::to_string(high) +
                                    " (decimal or 0x hex)");
    }
    return number;
}

using Apply = void (*)(Settings&, std::string_view key, std::string_view value);

//! One key of the text: its name, what its value looks like ("" for a flag) and its help.
struct Key {
    std::string_view name;
    // Decides the syntax too: ApplyItem refuses a value when this is empty and demands one
    // otherwise.
    std::string_view value;
    std::string_view help;
    // Stores the value in the settings. The lambdas in the table capture nothing, so they convert
    // to this plain function pointer; a flag's receives an empty value.
    Apply apply;
};

using V = std::string_view;

// Help() and Words() list the keys in this order. Names must be unique, since FindKey stops at the
// first match, and free of '=' and ',', which separate items and values.
constexpr Key kKeys[] = {
    {"boards", "MASK", "boards present, bit n for device index n (default 0x1; 0: none)",
     [](Settings& s, V k, V v) { s.boards = Number<uint32_t>(k, v); }},
    {"name", "TEXT", "board name, no commas (default \"Simulated DIO board\")",
     [](Settings& s, V, V v) { s.name = std::string(v); }},
    {"pid", "N", "product id (default 0x0D10)",
     [](Settings& s, V k, V v) { s.productId = Number<uint32_t>(k, v); }},
    {"clock", "HZ", "sample clock in Hz (default 8000000)",
     [](Settings& s, V k, V v) { s.clockHz = Number<uint32_t>(k, v, 1); }},
    {"internal", "", "internal clock: the clock is reported to the program (default)",
     [](Settings& s, V, V) { s.externalClock = false; }},
    {"external", "",
     "external clock: reported as 0 Hz; samples still arrive at the clock= rate, the rate of "
     "the simulated outside source",
     [](Settings& s, V, V) { s.externalClock = true; }},
    {"paced", "", "samples arrive in real time at the clock; reads wait for them (default)",
     [](Settings& s, V, V) { s.paced = true; }},
    {"unpaced", "",
     "every read returns at once with all its samples, as fast as the reader can take them "
     "(benchmarks); no overruns",
     [](Settings& s, V, V) { s.paced = false; }},
    {"fifo", "N",
     "FIFO size in samples: a paced reader further behind than this gets an overrun on its "
     "next frame, and the samples in the FIFO are lost (default 1048576)",
     [](Settings& s, V k, V v) { s.fifoSamples = Number<uint64_t>(k, v, 1); }},
    {"end", "N|never",
     "input bit 0 (end of transmission) goes high once the clock has produced, or an unpaced "
     "stream has delivered, N samples since the stream was opened (default: 10 seconds' worth "
     "at the clock, 80000000 at 8 MHz)",
     [](Settings& s, V k, V v) {
         // Never is the largest 64-bit number, so a typed number may go only to one below it and
         // cannot be mistaken for "never".
         s.endSamples =
             v == "never" ? Settings::Never : Number<uint64_t>(k, v, 0, Settings::Never - 1);
     }},
    {"fail-every", "N",
     "every Nth frame read fails with fail-code and no data; the frame's samples are lost, so "
     "the counter jumps by the frame's length (default 0: never)",
     [](Settings& s, V k, V v) { s.failEvery = Number<uint32_t>(k, v); }},
    {"fail-code", "CODE", "the error code of those failed frames (default 31)",
     [](Settings& s, V k, V v) { s.failCode = Number<uint32_t>(k, v, 1); }},
    {"short-every", "N",
     "every Nth frame read succeeds with half the samples asked for (default 0: never)",
     [](Settings& s, V k, V v) { s.shortEvery = Number<uint32_t>(k, v); }},
    {"vanish-after", "N",
     "the board is unplugged after N frame reads: every later call fails with 1167 and no board "
     "is present (default 0: never)",
     [](Settings& s, V k, V v) { s.vanishAfter = Number<uint32_t>(k, v); }},
    {"block-every", "N",
     "every Nth frame read hangs for timeout-ms, then fails with 121 (default 0: never)",
     [](Settings& s, V k, V v) { s.blockEvery = Number<uint32_t>(k, v); }},
    {"bus", "BYTES_PER_S",
     "a frame read takes at least its bytes at this rate, as over USB; 0: no bus (default "
     "40000000, USB 2.0 high-speed bulk; unpaced runs have none unless given)",
     [](Settings& s, V k, V v) {
         // Up to 10 GB/s, so that a transfer's duration is reckoned without overflow.
         s.busBytesPerSecond = Number<uint64_t>(k, v, 0, 10'000'000'000);
     }},
    {"timeout-ms", "MS",
     "the longest a frame read waits; a paced read whose samples would take longer fails with "
     "121 after this time (default 1000)",
     [](Settings& s, V k, V v) { s.timeoutMs = Number<uint32_t>(k, v, 1); }},
    {"pattern", "NAME",
     "what the inputs carry: counter (default), pwm (a PWM on D0), uart (a UART byte stream on "
     "D1), random, or quiet (nothing moves); all but counter and random also have a 1 Hz clock "
     "on D2, D8-D15 held high and the other lines low",
     [](Settings& s, V, V v) { s.pattern = SignalPattern::KindNamed(v); }},
    {"duty", "PERCENT", "pattern pwm: the share of each 1000-sample cycle D0 is high (default 25)",
     [](Settings& s, V k, V v) { s.dutyPercent = Number<uint32_t>(k, v, 0, 100); }},
    {"baud", "N", "pattern uart: bits per second on D1, 8N1 (default 115200)",
     [](Settings& s, V k, V v) { s.baud = Number<uint32_t>(k, v, 1); }},
};

//! text broken into lines of at most 80 columns, the lines after the first indented by indent;
//! the first line starts at column indent.
std::string Wrapped(std::string_view text, size_t indent) {
    constexpr size_t kWidth = 80;
    std::string wrapped;
    size_t column = indent;
    while (!text.empty()) {
        const auto space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        // The last word needs its own case: npos + 1 wraps to 0, which would leave text unchanged
        // and the loop without an end.
        text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
        // The extra 1 is the space before the word: at column 75 a word of 4 ends at 80 and fits,
        // one of 5 moves to the next line. The first test keeps a word too long for any line from
        // producing an empty line before it.
        if (column > indent && column + 1 + word.size() > kWidth) {
            wrapped += '\n';
            wrapped.append(indent, ' ');
            column = indent;
        } else if (column > indent) {
            wrapped += ' ';
            ++column;
        }
        wrapped += word;
        column += word.size();
    }
    return wrapped;
}

// Names match exactly, case included. The reference stays valid because the table is static.
const Key& FindKey(std::string_view name) {
    for (const Key& key : kKeys) {
        if (key.name == name) return key;
    }
    throw std::invalid_argument("unknown simulated-board setting " + Quoted(name) +
                                " (see --help)");
}

//! Applies one "key=value" or "flag" item.
void ApplyItem(Settings& settings, std::string_view item) {
    // Only the first '=' separates, so "name=a=b" sets the name to "a=b". Without one, equals is
    // npos and substr below takes the whole item as the name.
    const auto equals = item.find('=');
    const std::string_view name = Trim(item.substr(0, equals));
    const Key& key = FindKey(name);
    const bool hasValue = equals != std::string_view::npos;
    // Even "paced=" is refused, because the '=' itself counts as giving a value.
    if (key.value.empty() && hasValue) {
        throw std::invalid_argument("simulated-board setting " + Quoted(name) + " takes no value");
    }
    // "clock=" passes this check with an empty value, which Number then rejects; "name=" sets an
    // empty name.
    if (!key.value.empty() && !hasValue) {
        throw std::invalid_argument("simulated-board setting " + Quoted(name) + " needs a value (" +
                                    std::string(name) + "=" + std::string(key.value) + ")");
    }
    key.apply(settings, name, hasValue ? Trim(item.substr(equals + 1)) : std::string_view{});
}

}  // namespace

SimulatedBoardSettings SimulatedBoardSettings::Parse(std::string_view text) {
    Settings settings;
    // Whether a key was given is remembered, not deduced from its value: "unpaced,bus=40000000"
    // keeps its bus although that number equals the default. With "clock=1000000" and no end,
    // endSamples becomes 10 * 1000000 = 10000000.
    bool endGiven = false;
    bool busGiven = false;
    while (!text.empty()) {
        const auto comma = text.find(',');
        const std::string_view item = Trim(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        if (item.empty()) continue;  // tolerate ",," and a trailing comma
        ApplyItem(settings, item);
        // Cut and trimmed as in ApplyItem, so that "end = 5" counts as giving end.
        const std::string_view name = Trim(item.substr(0, item.find('=')));
        endGiven = endGiven || name == "end";
        busGiven = busGiven || name == "bus";
    }
    // The default end of transmission follows the clock, so that a slower clock still gives
    // a run of the same length.
    if (!endGiven) settings.endSamples = DefaultEndSeconds * settings.clockHz;
    // An unpaced board measures the program, not a link: as fast as it reads.
    if (!busGiven && !settings.paced) settings.busBytesPerSecond = 0;
    return settings;
}

std::string SimulatedBoardSettings::Help() {
    std::string help =
        "Simulated board settings (--simulate SETTINGS), comma-separated, for example:\n"
        "  --simulate clock=1000000,end=never,fail-every=100\n";
    for (const Key& key : kKeys) {
        std::string left = "  ";
        left += key.name;
        if (!key.value.empty()) {
            left += '=';
            left += key.value;
        }
        constexpr size_t kHelpColumn = 20;
        // Pads the left part to column 20, or by one space if it is longer, so key and help never
        // touch. Wrapped gets the resulting width as its indent, which lines up the continuation
        // lines with the first.
        left.resize(std::max(left.size() + 1, kHelpColumn), ' ');
        help += left + Wrapped(key.help, left.size()) + "\n";
    }
    // The codes come from SimulatedBoard's constants, so a changed constant shows up here by
    // itself.
    const std::string notes =
        "Numbers are decimal or 0x hex. Frame reads are counted from 1 over the board's life. "
        "By default the stream carries a 16-bit counter: sample k since the stream was opened "
        "holds k mod 65536, so lost samples show as a gap. When paced, the clock starts at the "
        "FIFO "
        "clear (or the first frame read). Output bit 8 is remembered. Error codes: " +
        std::to_string(SimulatedBoard::ErrorStreamNotOpen) + " stream not open, " +
        std::to_string(SimulatedBoard::ErrorBadArgument) + " bad argument, " +
        std::to_string(SimulatedBoard::ErrorTimeout) + " time-out, " +
        std::to_string(SimulatedBoard::ErrorOverrun) + " FIFO overrun, " +
        std::to_string(SimulatedBoard::ErrorNoBoard) + " no such board.";
    return help + Wrapped(notes, 0) + "\n";
}

std::vector<std::string> SimulatedBoardSettings::Words() {
    std::vector<std::string> words;
    for (const Key& key : kKeys)
        words.push_back(std::string(key.name) + (key.value.empty() ? "" : "="));
    return words;
}
