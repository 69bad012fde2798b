#include "CommandLine.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct ParseCase {
    const char* name;
    std::vector<std::string> arguments;
    CommandLine expected;
};

void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }

CommandLine Capture(std::string file) {
    CommandLine line;
    line.captureFile = std::move(file);
    return line;
}
CommandLine With(CommandLine line, void (*change)(CommandLine&)) {
    change(line);
    return line;
}

const ParseCase kParseCases[] = {
    {"Nothing", {}, {}},
    {"CaptureFileOnly", {"cap.bin"}, Capture("cap.bin")},
    {"DeviceLibraryBefore", {"--device-library", "/opt/v.so", "cap.bin"},
     With(Capture("cap.bin"), [](CommandLine& l) { l.deviceLibrary = "/opt/v.so"; })},
    {"DeviceLibraryAfterWithEquals", {"cap.bin", "--device-library=/opt/v.so"},
     With(Capture("cap.bin"), [](CommandLine& l) { l.deviceLibrary = "/opt/v.so"; })},
    {"Simulate", {"--simulate", "boards=0x5,clock=1000", "cap.bin"},
     With(Capture("cap.bin"), [](CommandLine& l) { l.simulate = "boards=0x5,clock=1000"; })},
    {"SimulateValueWithEquals", {"--simulate=end=never", "cap.bin"},
     With(Capture("cap.bin"), [](CommandLine& l) { l.simulate = "end=never"; })},
    {"Headless", {"--headless", "cap.bin"},
     With(Capture("cap.bin"), [](CommandLine& l) { l.headless = true; })},
    {"HelpEndsParsing", {"--help", "--bogus"}, With({}, [](CommandLine& l) { l.help = true; })},
    {"VersionEndsParsing", {"cap.bin", "--version", "extra", "more"},
     With(Capture("cap.bin"), [](CommandLine& l) { l.version = true; })},
    {"DoubleDashEndsOptions", {"--", "--help"}, Capture("--help")},
    {"LoneDashIsAFile", {"-"}, Capture("-")},
    {"PathWithBlanks", {"my capture.bin"}, Capture("my capture.bin")},
    {"LaterValueWins", {"--simulate", "a", "--simulate", "b", "c.bin"},
     With(Capture("c.bin"), [](CommandLine& l) { l.simulate = "b"; })},
};

bool operator==(const CommandLine& a, const CommandLine& b) {
    return a.captureFile == b.captureFile && a.deviceLibrary == b.deviceLibrary &&
           a.simulate == b.simulate && a.headless == b.headless && a.help == b.help &&
           a.version == b.version;
}

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, ReadsWhatTheUserAskedFor) {
    EXPECT_TRUE(ParseCommandLine(GetParam().arguments) == GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(CommandLine, ParseTest, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ErrorCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* says;  // part of the error message
};

void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.name; }

const ErrorCase kErrorCases[] = {
    {"UnknownOption", {"--bogus", "cap.bin"}, "unknown option: --bogus"},
    {"UnknownShortOption", {"-x"}, "unknown option: -x"},
    {"SecondFile", {"my", "capture.bin"}, "unexpected argument: capture.bin"},
    {"SecondFileAfterDoubleDash", {"a", "--", "b"}, "unexpected argument: b"},
    {"MissingLibrary", {"cap.bin", "--device-library"}, "--device-library needs a value"},
    {"EmptyLibrary", {"--device-library=", "cap.bin"}, "--device-library needs a value"},
    {"MissingSettings", {"cap.bin", "--simulate"}, "--simulate needs a value"},
    {"ValueForAFlag", {"--headless=yes"}, "--headless takes no value"},
    {"ValueForHelp", {"--help=all"}, "--help takes no value"},
    {"SimulationWithVendorLibrary", {"--simulate", "a", "--device-library", "v.so"},
     "--simulate"},
};

class ParseErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ParseErrorTest, IsAUsageErrorThatSaysWhy) {
    try {
        ParseCommandLine(GetParam().arguments);
        FAIL() << "no usage error";
    } catch (const std::invalid_argument& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().says), std::string::npos)
            << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(CommandLine, ParseErrorTest, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineHelp, ListsEveryOptionAndTheSimulationSettings) {
    const std::string help = HelpText("SIMULATION KEYS");
    EXPECT_EQ(help.rfind(UsageText(), 0), 0u);
    for (const char* option :
         {"--device-library PATH", "--simulate SETTINGS", "--headless", "--help", "--version",
          "SIMULATION KEYS\n"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
}

}  // namespace
