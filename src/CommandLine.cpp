#include "CommandLine.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

namespace {

//! Thrown by --help and --version: they end the parsing where they stand, so that nothing after
//! them (not even a mistake) keeps the help or the version from showing.
struct EndOfParsing {};

bool EndsParsing(const std::string& option) {
    return option == "--help" || option == "--version";
}

std::invalid_argument NeedsValue(const std::string& option) {
    return std::invalid_argument("option " + option + " needs a value");
}

//! A decimal whole number from minimum up to what Number holds.
template <typename Number>
Number WholeNumber(const std::string& option, const std::string& text, Number minimum) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error == std::errc::result_out_of_range) {
        throw std::invalid_argument("option " + option + ": " + text + " is too large (at most " +
                                    std::to_string(std::numeric_limits<Number>::max()) + ")");
    }
    if (error != std::errc() || stop != end || value < minimum) {
        throw std::invalid_argument("option " + option + " needs a whole number of at least " +
                                    std::to_string(minimum) + ", not \"" + text + "\"");
    }
    return value;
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

// Every option below takes effect as soon as CLI11 reads it (trigger_on_parse), rather than
// once the whole command line is read: so what stood before --help is kept, and of two values
// in error the first one is reported.

void AddFlag(CLI::App& app, const std::string& name, bool& flag) {
    app.add_flag(name, flag)->trigger_on_parse();
}

void AddEndingFlag(CLI::App& app, const std::string& name, bool& flag) {
    app.add_flag_callback(name,
                          [&flag] {
                              flag = true;
                              throw EndOfParsing();
                          })
        ->trigger_on_parse();
}

//! An option with a value; take gets the value, never empty, as given. A repeated option's
//! later value wins.
void AddValue(CLI::App& app, const std::string& name,
              std::function<void(const std::string&)> take) {
    app.add_option_function<std::string>(name,
                                         [name, take](const std::string& value) {
                                             if (value.empty()) throw NeedsValue(name);
                                             take(value);
                                         })
        ->trigger_on_parse();
}

//! An option whose value may be left out: the next argument is its value unless it is an
//! option itself (or there is none); take gets the value, or empty when it was left out.
void AddOptionalValue(CLI::App& app, const std::string& name,
                      std::function<void(const std::string&)> take) {
    app.add_option_function<std::string>(name, take)->expected(0, 1)->trigger_on_parse();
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
        const CLI::Option* option = app.get_option_no_throw(name);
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
    AddValue(app, "--device-library", [&](const std::string& v) { result.deviceLibrary = v; });
    AddValue(app, "--simulate", [&](const std::string& v) { result.simulate = v; });
    AddFlag(app, "--headless", result.headless);
    AddFlag(app, "--no-sidecar", result.noSidecar);
    AddFlag(app, "--stream", result.stream);
    AddValue(app, "--sync", [&](const std::string& v) {
        result.syncSeconds = PositiveNumber("--sync", v, "a number of seconds");
    });
    AddValue(app, "--frame-limit", [&](const std::string& v) {
        // Up to what the acquisition thread's 32-bit signed frame counter reaches.
        result.frameLimit = static_cast<uint32_t>(WholeNumber<int32_t>("--frame-limit", v, 1));
    });
    AddOptionalValue(app, "--capture-dir", [&](const std::string& v) { result.captureDir = v; });
    AddEndingFlag(app, "--help", result.help);
    AddEndingFlag(app, "--version", result.version);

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
    if (result.syncSeconds > 0 && !result.stream) {
        // Without --stream the file is written once, at the stop: there is nothing to sync.
        throw std::invalid_argument("--sync applies to --stream only");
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
    AddFlag(app, "--counter", verify.counter);
    AddEndingFlag(app, "--help", result.help);

    if (Parse(app, arguments)) {
        verify.captureFile = OnePath(*positionals);
        return result;
    }
    verify.captureFile = RequiredPath(*positionals, "verify");
    return result;
}

CommandLine ParseExport(const std::vector<std::string>& arguments) {
    CommandLine result;
    result.command = CommandLine::Command::Export;
    ExportOptions& options = result.exportOptions;
    CLI::App app;
    Prepare(app);
    const CLI::Option* positionals = AddPositionals(app);
    AddValue(app, "--vcd", [&](const std::string& v) { options.vcdFile = v; });
    AddValue(app, "--sr", [&](const std::string& v) { options.srFile = v; });
    AddFlag(app, "--bus", options.bus);
    AddValue(app, "--start",
             [&](const std::string& v) { options.start = WholeNumber<uint64_t>("--start", v, 0); });
    AddValue(app, "--count",
             [&](const std::string& v) { options.count = WholeNumber<uint64_t>("--count", v, 1); });
    AddValue(app, "--channels", [&](const std::string& v) { options.channels = v; });
    AddValue(app, "--samplerate", [&](const std::string& v) {
        options.sampleRateHz =
            PositiveNumber("--samplerate", v, "a rate in Hz", "an external clock");
    });
    AddEndingFlag(app, "--help", result.help);

    if (Parse(app, arguments)) {
        options.captureFile = OnePath(*positionals);
        return result;
    }
    options.captureFile = RequiredPath(*positionals, "export");
    if (options.vcdFile.empty() && options.srFile.empty()) {
        throw std::invalid_argument("export needs --vcd OUT.vcd or --sr OUT.sr (or both)");
    }
    return result;
}

std::string Synopsis(CommandLine::Command command) {
    switch (command) {
        case CommandLine::Command::Verify:
            return "digirec verify [--counter] CAPTURE_FILE";
        case CommandLine::Command::Export:
            return "digirec export CAPTURE_FILE (--vcd OUT.vcd | --sr OUT.sr) [options]";
        case CommandLine::Command::Record:
            break;
    }
    return "digirec [options] CAPTURE_FILE";
}

}  // namespace

CommandLine::Command ChosenCommand(const std::vector<std::string>& arguments) {
    // Only the very first argument names a command, so that a capture file may be called
    // "verify" anywhere else, and as the first argument after "--".
    if (arguments.empty()) return CommandLine::Command::Record;
    if (arguments.front() == "verify") return CommandLine::Command::Verify;
    if (arguments.front() == "export") return CommandLine::Command::Export;
    return CommandLine::Command::Record;
}

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    switch (ChosenCommand(arguments)) {
        case CommandLine::Command::Verify:
            return ParseVerify({arguments.begin() + 1, arguments.end()});
        case CommandLine::Command::Export:
            return ParseExport({arguments.begin() + 1, arguments.end()});
        case CommandLine::Command::Record:
            break;
    }
    return ParseRecord(arguments);
}

std::string UsageText(CommandLine::Command command) {
    return "Usage: " + Synopsis(command) + "\n";
}

std::string HelpText(std::string_view simulationHelp) {
    std::string text = UsageText();
    text += "       " + Synopsis(CommandLine::Command::Verify) + "\n";
    text += "       " + Synopsis(CommandLine::Command::Export) + "\n";
    text +=
        "Records the 16-bit digital input stream of a USB digital I/O board into CAPTURE_FILE\n"
        "(raw samples, no header), and what is known of the run into CAPTURE_FILE.json beside\n"
        "it. Without --device-library it runs on a simulated board; on Windows it loads the\n"
        "board vendor's VELMOR.dll, and --simulate chooses the simulated board.\n"
        "\n"
        "Options:\n"
        "  --device-library PATH  use the board vendor's library at PATH\n"
        "  --simulate SETTINGS    settings of the simulated board (see below)\n"
        "  --headless             run without a window: log lines on standard output,\n"
        "                         report lines on standard error; SIGINT, SIGTERM and\n"
        "                         SIGHUP stop the run and save it\n"
        "  --no-sidecar           write no CAPTURE_FILE.json\n"
        "  --stream               write the frames into CAPTURE_FILE while the run goes\n"
        "                         on, rather than all at its stop\n"
        "  --sync SECONDS         with --stream: make sure every SECONDS that what is\n"
        "                         written has reached the disk\n"
        "  --frame-limit N        stop after N frames (8192 samples each) attempted\n"
        "  --capture-dir [DIR]    instead of CAPTURE_FILE: each run writes a new file in\n"
        "                         DIR named by its start time (default: a digirec folder\n"
        "                         in the user's documents)\n"
        "  --help                 show this help and exit\n"
        "  --version              show the version and exit\n"
        "\n"
        "Commands (digirec COMMAND --help tells more):\n"
        "  verify                 check a capture file against its CAPTURE_FILE.json\n"
        "  export                 write a capture as a VCD file or a sigrok session\n"
        "\n"
        "Exit status without a window:\n"
        "  0  the capture file holds every frame the board delivered up to the stop\n"
        "  1  the capture file could not be opened or written (the log says why)\n"
        "  2  a usage error, or no board present\n"
        "  3  the capture file was written, but frames were lost on the way (failed\n"
        "     reads, a board that stopped delivering; with --stream, a disk that\n"
        "     could not keep up or filled up)\n"
        "\n";
    text += simulationHelp;
    if (!text.empty() && text.back() != '\n') text += '\n';
    return text;
}

std::string VerifyHelpText() {
    return UsageText(CommandLine::Command::Verify) +
           "Checks CAPTURE_FILE against CAPTURE_FILE.json, the record its run wrote beside it,\n"
           "and says what holds and what does not.\n"
           "\n"
           "Options:\n"
           "  --counter  also check the simulated board's counter: sample k holds k mod 65536\n"
           "  --help     show this help and exit\n"
           "\n"
           "Exit status:\n"
           "  0  everything holds\n"
           "  1  something does not (it says what)\n"
           "  2  a usage error\n";
}

std::string ExportHelpText() {
    return UsageText(CommandLine::Command::Export) +
           "Writes a capture in a format that waveform viewers open; with both --vcd and --sr,\n"
           "both files. The sample rate and the frames missing from the capture come from\n"
           "CAPTURE_FILE.json.\n"
           "\n"
           "Options:\n"
           "  --vcd OUT.vcd          write a Value Change Dump\n"
           "  --sr OUT.sr            write a sigrok session\n"
           "  --bus                  in the VCD, also a vector of the channels kept\n"
           "  --start SAMPLE         begin at sample SAMPLE of the capture (from 0)\n"
           "  --count N              export N samples (default: up to the end)\n"
           "  --channels LIST        the channels to keep, e.g. 0-7 or 0,3,8-15 (default: all\n"
           "                         16; channel n is bit n of a sample)\n"
           "  --samplerate HZ        the sample rate (0: an external clock); needed for a\n"
           "                         capture without CAPTURE_FILE.json\n"
           "  --help                 show this help and exit\n"
           "\n"
           "Exit status:\n"
           "  0  written\n"
           "  1  it could not be (it says why)\n"
           "  2  a usage error\n";
}
