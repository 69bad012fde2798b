#include "cli/CommandLine.h"

#include "cli/CountText.h"
#include "cli/OptionTable.h"
#include "description/DurationText.h"
#include "description/SeekableZstdWriter.h"
#include "platform/FileKind.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <span>
#include <stdexcept>

namespace {

//! Thrown by --help and --version: they end the parsing where they stand, so that nothing after
//! them (not even a mistake) keeps the help or the version from showing.
struct EndOfParsing {};

bool EndsParsing(std::string_view option) {
    return option == "--help" || option == "--version" || option == "-h" || option == "-V";
}

std::invalid_argument NeedsValue(const std::string& option) {
    return std::invalid_argument("option " + option + " needs a value");
}

template <typename Number>
std::invalid_argument TooLarge(const std::string& option, const std::string& text) {
    return std::invalid_argument("option " + option + ": " + text + " is too large (at most " +
                                 std::to_string(std::numeric_limits<Number>::max()) + ")");
}

//! A decimal whole number from minimum up to what Number holds.
template <typename Number>
Number WholeNumber(const std::string& option, const std::string& text, Number minimum) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error == std::errc::result_out_of_range) throw TooLarge<Number>(option, text);
    if (error != std::errc() || stop != end || value < minimum) {
        throw std::invalid_argument("option " + option + " needs a whole number of at least " +
                                    std::to_string(minimum) + ", not \"" + text + "\"");
    }
    return value;
}

//! A count of samples or frames from minimum up to what Number holds: a whole number, or one
//! with a multiplier ("10k", "2.5M", "1G", "64Ki"; ParseCount says which).
template <typename Number>
Number Count(const std::string& option, const std::string& text, Number minimum) {
    uint64_t count = 0;
    const CountError error = ParseCount(text, count);
    if (error == CountError::TooLarge ||
        (error == CountError::None &&
         count > static_cast<uint64_t>(std::numeric_limits<Number>::max()))) {
        throw TooLarge<Number>(option, text);
    }
    if (error != CountError::None || count < static_cast<uint64_t>(minimum)) {
        throw std::invalid_argument("option " + option + " needs a whole number of at least " +
                                    std::to_string(minimum) +
                                    ", such as 5000, 10k, 2.5M, 1G or 64Ki, not \"" + text + "\"");
    }
    return static_cast<Number>(count);
}

//! A finite number above 0 ("2.5", "1e6"); what names the kind of number, for the message.
//! With zeroMeans, 0 is taken too, for what zeroMeans says ("an external clock").
double PositiveNumber(const std::string& option, const std::string& text, const char* what,
                      const char* zeroMeans = nullptr) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    const bool inRange = value > 0 || (value == 0 && zeroMeans != nullptr);
    if (error != std::errc() || stop != end || !std::isfinite(value) || !inRange) {
        const std::string range =
            zeroMeans != nullptr ? std::string(", or 0 for ") + zeroMeans : " above 0";
        throw std::invalid_argument("option " + option + " needs " + what + range + ", not \"" +
                                    text + "\"");
    }
    return value;
}

//! The --sync interval: the collector keeps it in whole milliseconds of 32 bits, so what
//! rounds to none, or beyond them, could not be honoured and is refused; so is a fraction of a
//! millisecond, which would be rounded away without a word.
double SyncSeconds(const std::string& text) {
    constexpr double kLeast = 0.001;
    constexpr double kMost = 4294967;
    const double seconds = PositiveNumber("--sync", text, "a number of seconds");
    if (seconds < kLeast || seconds > kMost) {
        throw std::invalid_argument("option --sync: " + text +
                                    " is out of range (0.001 to 4294967 seconds)");
    }
    // What "0.007" becomes in binary is a hair off 7 ms: only more than that is a fraction.
    const double ms = seconds * 1000.0;
    if (std::abs(ms - std::round(ms)) > 1e-12 * ms) {
        throw std::invalid_argument("option --sync: " + text +
                                    " is not a whole number of milliseconds (0.001 seconds is "
                                    "the finest step)");
    }
    return seconds;
}

//! The --time duration, in milliseconds. One written right but out of range is told its range.
uint64_t TimeMs(const std::string& text) {
    if (const std::optional<uint64_t> ms = ParseDurationMs(text)) return *ms;
    // A number and a unit that a duration takes ("1" with it is one): only its size is wrong.
    const size_t unitAt = text.find_first_not_of("0123456789.");
    double number = 0;
    const char* numberEnd = text.data() + (unitAt == std::string::npos ? text.size() : unitAt);
    const auto [stop, error] = std::from_chars(text.data(), numberEnd, number);
    if (unitAt != 0 && unitAt != std::string::npos && error == std::errc() && stop == numberEnd &&
        ParseDurationMs("1" + text.substr(unitAt))) {
        throw std::invalid_argument("option --time: " + text +
                                    " is out of range (1ms to 8784h, 366 days)");
    }
    throw std::invalid_argument(
        "option --time needs a duration such as 500ms, 10s, 5m or 2h, not \"" + text + "\"");
}

//! A number of bytes: a count, with B after its multiplier or not ("64MiB", "500MB", "1G",
//! "65536"), from minimum up.
uint64_t ByteSize(const std::string& option, const std::string& text, uint64_t minimum) {
    const bool unit = text.size() > 1 && text.back() == 'B' &&
                      std::isalpha(static_cast<unsigned char>(text[text.size() - 2]));
    uint64_t bytes = 0;
    const CountError error = ParseCount(unit ? text.substr(0, text.size() - 1) : text, bytes);
    if (error == CountError::TooLarge) throw TooLarge<uint64_t>(option, text);
    if (error != CountError::None || bytes < minimum) {
        throw std::invalid_argument("option " + option + " needs a size of at least " +
                                    std::to_string(minimum) +
                                    " bytes, such as 64MiB, 500MB or 1GiB, not \"" + text + "\"");
    }
    return bytes;
}

//! --trigger, --stop-trigger: a condition, or the parser's words for why it is none.
TriggerCondition Condition(const std::string& option, const std::string& text) {
    TriggerCondition::Parsed parsed = TriggerCondition::Parse(text);
    if (!parsed.condition) throw std::invalid_argument("option " + option + ": " + parsed.problem);
    return std::move(*parsed.condition);
}

//! --pre-trigger: a duration with its unit ("1ms", "2s"), or a number of samples ("8000",
//! "64k", "1M").
void PreTrigger(const std::string& text, CommandLine& result) {
    if (const std::optional<uint64_t> ms = ParseDurationMs(text)) {
        result.preTriggerMs = *ms;
        result.preTriggerSamples.reset();
        return;
    }
    try {
        result.preTriggerSamples = Count<uint64_t>("--pre-trigger", text, 0);
        result.preTriggerMs.reset();
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument(
            "option --pre-trigger needs a number of samples (8000, 64k, 1M) or a duration "
            "(1ms, 500ms, 2s), not \"" +
            text + "\"");
    }
}

//! --rearm: what it needs, and what it cannot go with.
void CheckRearm(const CommandLine& result) {
    if (!result.rearm) return;
    if (!result.trigger) throw std::invalid_argument("--rearm applies to --trigger only");
    // One event, one segment: a reader finds an event by its segment.
    if (result.splitBytes || result.splitMs) {
        throw std::invalid_argument(
            "--rearm writes each event as a segment of its own; not with --split");
    }
    if (result.noSidecar) {
        throw std::invalid_argument(
            "--rearm describes every event and the run in sidecars; not with --no-sidecar");
    }
}

//! --split: a duration ("10m", "1h") or a size ("1GiB", "500MB"). A segment holds at least
//! one frame, so sizes start there.
void SplitBy(const std::string& text, CommandLine& result) {
    constexpr uint64_t kFrameBytes = 2 * 8192;
    if (const std::optional<uint64_t> ms = ParseDurationMs(text)) {
        result.splitMs = *ms;
        result.splitBytes.reset();
        return;
    }
    try {
        result.splitBytes = ByteSize("--split", text, kFrameBytes);
        result.splitMs.reset();
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument(
            "option --split needs a size of at least 16KiB (64MiB, 500MB, 1GiB) or a duration "
            "(30s, 10m, 1h), not \"" +
            text + "\"");
    }
}

//! The edit distance between a and b, letters compared regardless of case, a swap of two
//! neighbours counting as one edit ("exprot" is one from "export").
size_t EditDistance(std::string_view a, std::string_view b) {
    const auto same = [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    };
    // distance[i][j]: from the first i letters of a to the first j of b.
    std::vector<std::vector<size_t>> distance(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) distance[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) distance[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t change = same(a[i - 1], b[j - 1]) ? 0 : 1;
            distance[i][j] = std::min(
                {distance[i - 1][j] + 1, distance[i][j - 1] + 1, distance[i - 1][j - 1] + change});
            if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1])) {
                distance[i][j] = std::min(distance[i][j], distance[i - 2][j - 2] + 1);
            }
        }
    }
    return distance[a.size()][b.size()];
}

//! The command that word looks like a mistyping of; empty when none. A word close to one: two
//! edits at most, and no more than a third of the command's letters (so one for "help", and
//! "hello" is no mistyped "help").
std::string_view CommandLike(std::string_view word) {
    for (const CommandEntry& command : CommandTable()) {
        const size_t distance = EditDistance(word, command.name);
        if (distance <= std::min<size_t>(2, command.name.size() / 3)) return command.name;
    }
    return {};
}

//! Refuses a capture path given first that looks like a mistyped command ("verfy"), rather than
//! recording into a file of that name: a bare name, without extension or folder, of nothing
//! that exists yet. A capture really named so is recorded with "--" before it.
void RefuseMistypedCommand(const std::string& path) {
    if (path.find_first_of("./\\") != std::string::npos) return;
    const std::string_view command = CommandLike(path);
    if (command.empty()) return;
    platform::FileKind kind = platform::FileKind::Other;
    if (platform::KindOf(path, kind) != 0 || kind != platform::FileKind::Missing) return;
    throw std::invalid_argument("there is no command " + path + ": did you mean " +
                                std::string(command) + "? (a capture file named so: digirec -- " +
                                path + ")");
}

//! A CLI11 parser set up the same way for recording and for each command: only the options
//! added here, and nothing of CLI11's own help.
void Prepare(CLI::App& app) {
    app.set_help_flag();
    // On Windows CLI11 reads "/name" as an option by default, and so a path like /data/c.bin.
    app.allow_windows_style_options(false);
}

//! Every argument that is no option, so that a second one is refused here by its name rather
//! than in CLI11's list of extras. Read through results(): CLI11 binds values only once the
//! whole command line is read, and --help may stop it before.
CLI::Option* AddPositionals(CLI::App& app) {
    return app.add_option("CAPTURE_FILE")->expected(0, -1)->allow_extra_args();
}

//! What each option of a table does when CLI11 reads it: a flag sets its bool, a value is
//! handed to its function (never empty, as given; a repeated option's later value wins).
struct OptionActions {
    std::map<std::string_view, bool*> flags;
    std::map<std::string_view, std::function<void(const std::string&)>> values;
};

//! The options of table, and no others. Each takes effect as soon as CLI11 reads it
//! (trigger_on_parse) rather than once the whole command line is read: so what stood before
//! --help is kept, and of two values in error the first one is reported. --help and
//! --version end the parsing there.
void AddOptions(CLI::App& app, std::span<const OptionEntry> table, const OptionActions& actions) {
    for (const OptionEntry& entry : table) {
        const std::string longName(entry.longName);
        const std::string names =
            entry.shortName.empty() ? longName : std::string(entry.shortName) + "," + longName;
        if (entry.valueName.empty()) {
            bool& flag = *actions.flags.at(entry.longName);
            if (EndsParsing(longName)) {
                app.add_flag_callback(names,
                                      [&flag] {
                                          flag = true;
                                          throw EndOfParsing();
                                      })
                    ->trigger_on_parse();
            } else {
                app.add_flag(names, flag)->trigger_on_parse();
            }
            continue;
        }
        const auto take = actions.values.at(entry.longName);
        if (entry.valueOptional) {
            // Its value may be left out: take then gets an empty one.
            app.add_option_function<std::string>(names, take)->expected(0, 1)->trigger_on_parse();
            continue;
        }
        app.add_option_function<std::string>(names,
                                             [longName, take](const std::string& value) {
                                                 if (value.empty()) throw NeedsValue(longName);
                                                 take(value);
                                             })
            ->trigger_on_parse();
    }
}

//! Checks the option words before CLI11 reads them, so that the first wrong one is named on its
//! own (CLI11 lists unknown words together at the end) and so that none is read otherwise than
//! digirec promises: CLI11 would take the next argument as the value of an empty "--name=",
//! read "--flag=VALUE" as true or false, and take "-5" or "---x" for a path. The words are
//! walked as CLI11 consumes them: an option that takes a value eats the next argument whatever
//! it looks like, "--" ends the options, --help and --version the parsing.
void CheckOptionWords(const CLI::App& app, const std::vector<std::string>& arguments) {
    for (size_t next = 0; next < arguments.size(); ++next) {
        const std::string& argument = arguments[next];
        if (argument == "--") return;
        if (argument.size() < 2 || argument.front() != '-') continue;
        const size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        // A single dash names a short option alone ("-q", not "-qV" nor "-quiet").
        const bool shortForm = name.size() == 2 && name[1] != '-';
        const CLI::Option* option =
            shortForm || name.starts_with("--") ? app.get_option_no_throw(name) : nullptr;
        if (option == nullptr || option->get_positional()) {
            throw std::invalid_argument("unknown option: " + name);
        }
        const bool inlineValue = equals != std::string::npos;
        if (option->get_items_expected_min() == 0 && option->get_items_expected_max() == 1) {
            if (inlineValue && equals + 1 == argument.size()) throw NeedsValue(name);
            const bool valueFollows = !inlineValue && next + 1 < arguments.size() &&
                                      arguments[next + 1].rfind('-', 0) != 0;
            if (valueFollows) ++next;
            continue;
        }
        if (option->get_items_expected_max() == 0) {
            if (inlineValue) throw std::invalid_argument("option " + name + " takes no value");
            if (EndsParsing(name)) return;
            continue;
        }
        if (inlineValue ? equals + 1 == argument.size() : next + 1 == arguments.size()) {
            throw NeedsValue(name);
        }
        if (!inlineValue) ++next;
    }
}

//! Reads the arguments into what app's options bind. Returns true when --help or --version
//! ended the parsing.
bool Parse(CLI::App& app, const std::vector<std::string>& arguments) {
    CheckOptionWords(app, arguments);
    // CLI11 takes the arguments from the back of the vector.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        app.parse(reversed);
    } catch (const EndOfParsing&) {
        return true;
    } catch (const CLI::ParseError& error) {
        // CheckOptionWords leaves nothing that CLI11 refuses of its own; should it still, its
        // own words are better than none.
        throw std::invalid_argument(error.what());
    }
    return false;
}

//! The one path among the arguments, or empty; a second one is refused.
std::string OnePath(const CLI::Option& positionals) {
    const CLI::results_t& paths = positionals.results();
    if (paths.size() > 1) throw std::invalid_argument("unexpected argument: " + paths[1]);
    return paths.empty() ? std::string() : paths.front();
}

std::string RequiredPath(const CLI::Option& positionals, const std::string& command) {
    std::string path = OnePath(positionals);
    if (path.empty()) throw std::invalid_argument(command + " needs a CAPTURE_FILE");
    return path;
}

CommandLine ParseRecord(const std::vector<std::string>& arguments) {
    CommandLine result;
    CLI::App app;
    Prepare(app);
    const CLI::Option* positionals = AddPositionals(app);
    OptionActions actions;
    actions.flags = {{"--help", &result.help},
                     {"--version", &result.version},
                     {"--list", &result.list},
                     {"--json", &result.json},
                     {"--headless", &result.headless},
                     {"--quiet", &result.quiet},
                     {"--no-sidecar", &result.noSidecar},
                     {"--stream", &result.stream},
                     {"--compress", &result.compress},
                     {"--rearm", &result.rearm}};
    actions.values = {
        {"--device-library", [&](const std::string& v) { result.deviceLibrary = v; }},
        {"--simulate", [&](const std::string& v) { result.simulate = v; }},
        {"--capture-dir", [&](const std::string& v) { result.captureDir = v; }},
        {"--board",
         // Device indices are bits of the library's 32-bit mask of boards present.
         [&](const std::string& v) { result.board = WholeNumber<int32_t>("--board", v, 0); }},
        {"--sync", [&](const std::string& v) { result.syncSeconds = SyncSeconds(v); }},
        {"--frame-limit",
         [&](const std::string& v) {
             // Up to what the acquisition thread's 32-bit signed frame counter reaches.
             result.frameLimit = static_cast<uint32_t>(Count<int32_t>("--frame-limit", v, 1));
         }},
        {"--samples",
         [&](const std::string& v) { result.samples = Count<uint64_t>("--samples", v, 1); }},
        {"--time", [&](const std::string& v) { result.timeMs = TimeMs(v); }},
        {"--split", [&](const std::string& v) { SplitBy(v, result); }},
        {"--trigger", [&](const std::string& v) { result.trigger = Condition("--trigger", v); }},
        {"--stop-trigger",
         [&](const std::string& v) { result.stopTrigger = Condition("--stop-trigger", v); }},
        {"--pre-trigger", [&](const std::string& v) { PreTrigger(v, result); }},
        {"--keep",
         [&](const std::string& v) { result.keep = WholeNumber<uint32_t>("--keep", v, 1); }},
        {"--keep-free",
         [&](const std::string& v) { result.keepFreeBytes = ByteSize("--keep-free", v, 0); }},
        {"--events",
         [&](const std::string& v) {
             if (v.empty()) throw std::invalid_argument("option --events needs a FILE or -");
             result.events = v;
             // The events take standard output: log lines there would break them.
             if (v == "-") result.quiet = true;
         }},
    };
    AddOptions(app, RecordOptionTable(), actions);

    const bool ended = Parse(app, arguments);
    result.captureFile = OnePath(*positionals);
    if (ended) return result;
    if (result.captureDir && !result.captureFile.empty()) {
        throw std::invalid_argument(
            "--capture-dir names a folder for new capture files; give it "
            "or a CAPTURE_FILE, not both");
    }
    if (!result.deviceLibrary.empty() && !result.simulate.empty()) {
        throw std::invalid_argument(
            "--simulate applies to the simulated board only, not with "
            "--device-library");
    }
    const bool split = result.splitBytes || result.splitMs;
    if ((result.keep || result.keepFreeBytes) && !split && !result.rearm) {
        throw std::invalid_argument(std::string(result.keep ? "--keep" : "--keep-free") +
                                    " applies to --split and --rearm only");
    }
    if (split && result.noSidecar) {
        throw std::invalid_argument(
            "--split describes every segment and the run in sidecars; not with --no-sidecar");
    }
    if ((result.preTriggerSamples || result.preTriggerMs) && !result.trigger) {
        throw std::invalid_argument("--pre-trigger applies to --trigger only");
    }
    CheckRearm(result);
    // Segments are written as the run goes on.
    if (split || result.rearm) result.stream = true;
    if (result.syncSeconds > 0 && !result.stream) {
        // Without --stream the file is written once, at the stop: there is nothing to sync.
        throw std::invalid_argument("--sync applies to --stream only");
    }
    if (result.json && !result.list) throw std::invalid_argument("--json applies to --list only");
    if (result.compress && !SeekableZstdWriter::Available()) {
        throw std::invalid_argument(
            "--compress is not in this build: it has no zstd library and records raw captures "
            "(digirec compress, on Linux, compresses them)");
    }
    if (result.list && !result.captureFile.empty()) {
        throw std::invalid_argument("--list records nothing: no CAPTURE_FILE with it");
    }
    return result;
}

CommandLine ParseVerify(const std::vector<std::string>& arguments) {
    CommandLine result;
    result.command = CommandLine::Command::Verify;
    VerifyOptions& verify = result.verify;
    CLI::App app;
    Prepare(app);
    const CLI::Option* positionals = AddPositionals(app);
    AddOptions(
        app, VerifyOptionTable(),
        {{{"--counter", &verify.counter}, {"--repair", &verify.repair}, {"--help", &result.help}},
         {}});

    if (Parse(app, arguments)) {
        verify.captureFile = OnePath(*positionals);
        return result;
    }
    verify.captureFile = RequiredPath(*positionals, "verify");
    return result;
}

//! What export and inspect both take: the part of the capture, its channels, its rate.
template <typename Options>
std::map<std::string_view, std::function<void(const std::string&)>> RangeActions(Options& options) {
    return {
        {"--start",
         [&](const std::string& v) { options.start = Count<uint64_t>("--start", v, 0); }},
        {"--count",
         [&](const std::string& v) { options.count = Count<uint64_t>("--count", v, 1); }},
        {"--channels", [&](const std::string& v) { options.channels = v; }},
        {"--samplerate",
         [&](const std::string& v) {
             options.sampleRateHz =
                 PositiveNumber("--samplerate", v, "a rate in Hz", "an external clock");
         }},
    };
}

CommandLine ParseExport(const std::vector<std::string>& arguments) {
#ifndef DIGIREC_HAVE_LIBZIP
    // Not an option of this build, but one its user may know from the other: said in words,
    // with what to use instead, rather than as an argument nobody expected.
    for (const std::string& argument : arguments) {
        if (argument == "--") break;
        if (argument == "--sr" || argument.starts_with("--sr=")) {
            throw std::invalid_argument(
                "this build of digirec has no sigrok session writer (--sr): it has no zip "
                "library to write one with; export with --vcd OUT.vcd, which sigrok opens too, "
                "or with --sr on Linux");
        }
    }
#endif
    CommandLine result;
    result.command = CommandLine::Command::Export;
    ExportOptions& options = result.exportOptions;
    CLI::App app;
    Prepare(app);
    const CLI::Option* positionals = AddPositionals(app);
    OptionActions actions;
    actions.flags = {{"--bus", &options.bus}, {"--help", &result.help}};
    actions.values = RangeActions(options);
    actions.values.emplace("--vcd", [&](const std::string& v) { options.vcdFile = v; });
    actions.values.emplace("--sr", [&](const std::string& v) { options.srFile = v; });
    AddOptions(app, ExportOptionTable(), actions);

    if (Parse(app, arguments)) {
        options.captureFile = OnePath(*positionals);
        return result;
    }
    options.captureFile = RequiredPath(*positionals, "export");
    if (options.vcdFile.empty() && options.srFile.empty()) {
#ifdef DIGIREC_HAVE_LIBZIP
        throw std::invalid_argument("export needs --vcd OUT.vcd or --sr OUT.sr (or both)");
#else
        throw std::invalid_argument("export needs --vcd OUT.vcd");
#endif
    }
    return result;
}

CommandLine ParseInspect(const std::vector<std::string>& arguments) {
    CommandLine result;
    result.command = CommandLine::Command::Inspect;
    InspectOptions& options = result.inspect;
    CLI::App app;
    Prepare(app);
    const CLI::Option* positionals = AddPositionals(app);
    OptionActions actions;
    actions.flags = {
        {"--json", &options.json}, {"--index", &options.index}, {"--help", &result.help}};
    actions.values = RangeActions(options);
    actions.values.emplace("--png", [&](const std::string& v) { options.pngFile = v; });
    actions.values.emplace("--width", [&](const std::string& v) {
        options.width = WholeNumber<int>("--width", v, 1);
    });
    AddOptions(app, InspectOptionTable(), actions);

    if (Parse(app, arguments)) {
        options.captureFile = OnePath(*positionals);
        return result;
    }
    options.captureFile = RequiredPath(*positionals, "inspect");
    return result;
}

CommandLine ParseConvert(const std::vector<std::string>& arguments, bool compress) {
    CommandLine result;
    result.command = compress ? CommandLine::Command::Compress : CommandLine::Command::Decompress;
    ConvertOptions& options = result.convert;
    options.compress = compress;
    CLI::App app;
    Prepare(app);
    const CLI::Option* positionals = AddPositionals(app);
    AddOptions(app, ConvertOptionTable(), {{{"--help", &result.help}}, {}});
    if (Parse(app, arguments)) {
        options.captureFile = OnePath(*positionals);
        return result;
    }
    options.captureFile = RequiredPath(*positionals, compress ? "compress" : "decompress");
    return result;
}

CommandLine ParseHelp(const std::vector<std::string>& arguments) {
    CommandLine result;
    result.command = CommandLine::Command::Help;
    if (arguments.size() > 1) throw std::invalid_argument("unexpected argument: " + arguments[1]);
    if (arguments.empty()) return result;
    const std::string& topic = arguments.front();
    if (topic == "verify") {
        result.helpTopic = CommandLine::Command::Verify;
    } else if (topic == "export") {
        result.helpTopic = CommandLine::Command::Export;
    } else if (topic == "inspect") {
        result.helpTopic = CommandLine::Command::Inspect;
    } else if (topic == "compress") {
        result.helpTopic = CommandLine::Command::Compress;
    } else if (topic == "decompress") {
        result.helpTopic = CommandLine::Command::Decompress;
    } else if (topic != "help") {
        throw std::invalid_argument(
            "there is no command " + topic +
            " (digirec help verify, export, inspect, compress or decompress)");
    }
    return result;
}

std::string_view SynopsisOf(std::string_view command) {
    for (const CommandEntry& entry : CommandTable()) {
        if (entry.name == command) return entry.synopsis;
    }
    return {};
}

std::string Synopsis(CommandLine::Command command) {
    switch (command) {
        case CommandLine::Command::Verify:
            return "digirec " + std::string(SynopsisOf("verify"));
        case CommandLine::Command::Export:
            return "digirec " + std::string(SynopsisOf("export"));
        case CommandLine::Command::Inspect:
            return "digirec " + std::string(SynopsisOf("inspect"));
        case CommandLine::Command::Compress:
            return "digirec " + std::string(SynopsisOf("compress"));
        case CommandLine::Command::Decompress:
            return "digirec " + std::string(SynopsisOf("decompress"));
        case CommandLine::Command::Help:
            return "digirec " + std::string(SynopsisOf("help"));
        case CommandLine::Command::Record:
            break;
    }
    return "digirec [options] CAPTURE_FILE";
}

constexpr size_t kHelpColumn = 30;

}  // namespace

CommandLine::Command ChosenCommand(const std::vector<std::string>& arguments) {
    // Only the very first argument names a command, so that a capture file may be called
    // "verify" anywhere else, and as the first argument after "--".
    if (arguments.empty()) return CommandLine::Command::Record;
    if (arguments.front() == "verify") return CommandLine::Command::Verify;
    if (arguments.front() == "export") return CommandLine::Command::Export;
    if (arguments.front() == "inspect") return CommandLine::Command::Inspect;
    if (arguments.front() == "compress") return CommandLine::Command::Compress;
    if (arguments.front() == "decompress") return CommandLine::Command::Decompress;
    if (arguments.front() == "help") return CommandLine::Command::Help;
    return CommandLine::Command::Record;
}

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    const std::vector<std::string> rest(arguments.begin() + (arguments.empty() ? 0 : 1),
                                        arguments.end());
    switch (ChosenCommand(arguments)) {
        case CommandLine::Command::Verify:
            return ParseVerify(rest);
        case CommandLine::Command::Export:
            return ParseExport(rest);
        case CommandLine::Command::Inspect:
            return ParseInspect(rest);
        case CommandLine::Command::Compress:
            return ParseConvert(rest, true);
        case CommandLine::Command::Decompress:
            return ParseConvert(rest, false);
        case CommandLine::Command::Help:
            return ParseHelp(rest);
        case CommandLine::Command::Record:
            break;
    }
    // Only a word given first stands where a command would; "--" before it makes it a path.
    // Before the options are read, so that what they would say of the command's own options
    // ("unknown option: --vcd") does not hide the mistyping.
    if (!arguments.empty() && !arguments.front().starts_with('-')) {
        RefuseMistypedCommand(arguments.front());
    }
    return ParseRecord(arguments);
}

std::string UsageText(CommandLine::Command command) {
    return "Usage: " + Synopsis(command) + "\n";
}

std::string HelpText(std::string_view simulationHelp) {
    std::string text = UsageText();
    for (const CommandEntry& command : CommandTable()) {
        text.append("       digirec ").append(command.synopsis).append("\n");
    }
    text +=
        "Records the 16-bit digital input stream of a USB digital I/O board into\n"
        "CAPTURE_FILE (raw samples, no header), and what is known of the run into\n"
#ifdef _WIN32
        "CAPTURE_FILE.json beside it. It loads the board vendor's VELMOR.dll; --simulate\n"
        "chooses the simulated board.\n"
#else
        "CAPTURE_FILE.json beside it. Without --device-library it runs on a simulated\n"
        "board.\n"
#endif
        "\n"
        "Options:\n";
    text += OptionLines(RecordOptionTable(), kHelpColumn);
    text += "\nCommands (digirec help COMMAND tells more):\n";
    for (const CommandEntry& command : CommandTable()) {
        std::string line = "  " + std::string(command.name);
        line.resize(kHelpColumn, ' ');
        text.append(line).append(command.summary).append("\n");
    }
    text +=
        "A first argument close to a command (verfy) is taken for a mistyping; a capture\n"
        "file named so follows \"--\": digirec -- verfy\n";
    text += "\nExit status without a window:\n";
    for (const auto& [status, meaning] : RecordExitStatusTable()) {
        std::string lines = "  " + std::to_string(status) + "  ";
        for (const char c : meaning)
            lines += c == '\n' ? std::string("\n     ") : std::string(1, c);
        text += lines + "\n";
    }
    text += "\n";
    text += simulationHelp;
    if (!text.empty() && text.back() != '\n') text += '\n';
    return text;
}

std::string VerifyHelpText() {
    return UsageText(CommandLine::Command::Verify) +
           "Checks CAPTURE_FILE against CAPTURE_FILE.json, the record its run wrote beside\n"
           "it, and says what holds and what does not. A run in segments (--split) is\n"
           "checked whole, given its index, its capture path or any of its segments.\n"
           "\n"
           "Options:\n" +
           OptionLines(VerifyOptionTable(), kHelpColumn) +
           "\n"
           "Exit status:\n"
           "  0  everything holds\n"
           "  1  something does not (it says what)\n"
           "  2  a usage error\n";
}

std::string ExportHelpText() {
    return UsageText(CommandLine::Command::Export) +
#ifdef DIGIREC_HAVE_LIBZIP
           "Writes a capture in a format that waveform viewers open; with both --vcd and\n"
           "--sr, both files. The sample rate and the frames missing from the capture come\n"
           "from CAPTURE_FILE.json.\n"
#else
           "Writes a capture as a VCD file, which waveform viewers open. The sample rate\n"
           "and the frames missing from the capture come from CAPTURE_FILE.json.\n"
#endif
           "\n"
           "Options:\n" +
           OptionLines(ExportOptionTable(), kHelpColumn) +
           "\n"
           "Exit status:\n"
           "  0  written\n"
           "  1  it could not be (it says why)\n"
           "  2  a usage error\n";
}

std::string InspectHelpText() {
    return UsageText(CommandLine::Command::Inspect) +
           "Reads CAPTURE_FILE once and says what each channel did: its transitions, its\n"
           "share of time high, its shortest high and low pulse, its first and last edge,\n"
           "its frequency if it toggles regularly, or that it stayed constant. The gaps of\n"
           "failed frames that CAPTURE_FILE.json lists are shown; no edge or pulse is\n"
           "counted across one.\n"
           "\n"
           "Options:\n" +
           OptionLines(InspectOptionTable(), kHelpColumn) +
           "\n"
           "Exit status:\n"
           "  0  done\n"
           "  1  the capture could not be read, or the picture not written (it says why)\n"
           "  2  a usage error\n";
}

std::string ConvertHelpText(bool compress) {
    std::string text =
        UsageText(compress ? CommandLine::Command::Compress : CommandLine::Command::Decompress);
    if (compress) {
        text +=
            "Writes CAPTURE_FILE.zst: the capture in zstd's seekable format, which\n"
            "verify, inspect, export and zstd -d read, with its sidecar\n"
            "CAPTURE_FILE.zst.json (the samples' checksum and the compressed file's).\n";
    } else {
        text +=
            "Writes the raw CAPTURE_FILE back from CAPTURE_FILE.zst, with its sidecar\n"
            "CAPTURE_FILE.json.\n";
    }
    text +=
        "What it writes is read back and checked against the source's samples, and\n"
        "the source's against its sidecar, before it is given its name. The source\n"
        "is kept (remove it yourself once you no longer want it); a file already at\n"
        "the new name is never replaced. A run in segments is converted whole\n"
        "(every segment, then its index, rewritten to name the new files); one\n"
        "that did not end is put right by digirec verify --repair first.\n"
#ifdef _WIN32
        "Not in this Windows build, which has no zstd library: digirec on Linux\n"
        "converts its captures.\n"
#endif
        "\n"
        "Options:\n" +
        OptionLines(ConvertOptionTable(), kHelpColumn) +
        "\n"
        "Exit status:\n"
        "  0  converted and checked\n"
        "  1  it could not be (it says why; nothing is left half written)\n"
        "  2  a usage error\n";
    return text;
}

std::string HelpFor(CommandLine::Command topic, std::string_view simulationHelp) {
    switch (topic) {
        case CommandLine::Command::Verify:
            return VerifyHelpText();
        case CommandLine::Command::Export:
            return ExportHelpText();
        case CommandLine::Command::Inspect:
            return InspectHelpText();
        case CommandLine::Command::Compress:
            return ConvertHelpText(true);
        case CommandLine::Command::Decompress:
            return ConvertHelpText(false);
        case CommandLine::Command::Help:
        case CommandLine::Command::Record:
            break;
    }
    return HelpText(simulationHelp);
}
