#include "CommandLine.h"

#include <optional>
#include <stdexcept>

namespace {

//! The arguments still to read, one at a time.
class ArgumentReader {
public:
    explicit ArgumentReader(const std::vector<std::string>& arguments) : arguments_(arguments) {}

    bool AtEnd() const { return next_ == arguments_.size(); }
    const std::string& Take() { return arguments_[next_++]; }

    //! An option's value: what follows '=' in the option itself, else the next argument.
    std::string ValueOf(std::string_view option, const std::optional<std::string>& inlineValue) {
        std::string value = inlineValue ? *inlineValue : AtEnd() ? std::string() : Take();
        if (value.empty()) {
            throw std::invalid_argument("option " + std::string(option) + " needs a value");
        }
        return value;
    }

private:
    const std::vector<std::string>& arguments_;
    size_t next_ = 0;
};

bool IsOption(const std::string& argument) {
    return argument.size() > 1 && argument.front() == '-';
}

void TakePositional(CommandLine& result, bool& haveCaptureFile, const std::string& argument) {
    if (haveCaptureFile) throw std::invalid_argument("unexpected argument: " + argument);
    result.captureFile = argument;
    haveCaptureFile = true;
}

void RefuseValue(std::string_view option, const std::optional<std::string>& inlineValue) {
    if (inlineValue) throw std::invalid_argument("option " + std::string(option) + " takes no value");
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine result;
    ArgumentReader reader(arguments);
    bool haveCaptureFile = false;
    while (!reader.AtEnd()) {
        const std::string& argument = reader.Take();
        if (argument == "--") {
            while (!reader.AtEnd()) TakePositional(result, haveCaptureFile, reader.Take());
            break;
        }
        if (!IsOption(argument)) {
            TakePositional(result, haveCaptureFile, argument);
            continue;
        }
        const size_t equals = argument.find('=');
        const std::string option = argument.substr(0, equals);
        const std::optional<std::string> inlineValue =
            equals == std::string::npos ? std::nullopt
                                        : std::optional<std::string>(argument.substr(equals + 1));
        if (option == "--device-library") {
            result.deviceLibrary = reader.ValueOf(option, inlineValue);
        } else if (option == "--simulate") {
            result.simulate = reader.ValueOf(option, inlineValue);
        } else if (option == "--headless") {
            RefuseValue(option, inlineValue);
            result.headless = true;
        } else if (option == "--help") {
            RefuseValue(option, inlineValue);
            result.help = true;
            return result;
        } else if (option == "--version") {
            RefuseValue(option, inlineValue);
            result.version = true;
            return result;
        } else {
            throw std::invalid_argument("unknown option: " + option);
        }
    }
    if (!result.deviceLibrary.empty() && !result.simulate.empty()) {
        throw std::invalid_argument("--simulate applies to the simulated board only, not with "
                                    "--device-library");
    }
    return result;
}

std::string UsageText() { return "Usage: digirec [options] CAPTURE_FILE\n"; }

std::string HelpText(std::string_view simulationHelp) {
    std::string text = UsageText();
    text +=
        "Records the 16-bit digital input stream of a USB digital I/O board into CAPTURE_FILE\n"
        "(raw samples, no header). Without --device-library it runs on a simulated board;\n"
        "on Windows it loads the board vendor's VELMOR.dll, and --simulate chooses the\n"
        "simulated board.\n"
        "\n"
        "Options:\n"
        "  --device-library PATH  use the board vendor's library at PATH\n"
        "  --simulate SETTINGS    settings of the simulated board (see below)\n"
        "  --headless             run without a window: log lines on standard output,\n"
        "                         report lines on standard error; SIGINT, SIGTERM and\n"
        "                         SIGHUP stop the run and save it\n"
        "  --help                 show this help and exit\n"
        "  --version              show the version and exit\n"
        "\n"
        "Exit status without a window:\n"
        "  0  the capture file holds every frame the board delivered up to the stop\n"
        "  1  the capture file could not be opened or written (the log says why)\n"
        "  2  a usage error, or no board present\n"
        "  3  the capture file was written, but frames were lost on the way (failed\n"
        "     reads, a board that stopped delivering)\n"
        "\n";
    text += simulationHelp;
    if (!text.empty() && text.back() != '\n') text += '\n';
    return text;
}
