/*
 * Checks what the parser makes of a user's arguments: a filled CommandLine, or
 * std::invalid_argument with a message that says why. Rows in tables feed two parameterised tests,
 * one that compares the whole result and one that looks for a piece of the message. Small helpers
 * build each expected result from a default CommandLine and change just what the row is about, so
 * an unwanted change in another compared field fails the row as well. The tests after the tables
 * hold the help texts, the option tables and the choice of command against the same parser.
 */
#include "cli/CommandLine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <span>
#include <sstream>
#include <stdexcept>

#include "cli/OptionTable.h"
#include "support/InScratchFolder.h"

namespace {

// One accepted command line. The arguments do not include the program's name. Since whole objects
// are compared, expected also states which fields keep their defaults.
struct ParseCase {
    const char* name;
    std::vector<std::string> arguments;
    CommandLine expected;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stand in the same
// namespace as ParseCase. Without it, a failing row would be shown as the raw bytes of the struct
// instead of by its name.
void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << c.name;
}

// The base of the rows that record to a file. The other fields keep their defaults, so a row that
// uses this alone also states that the parser set nothing else.
CommandLine Capture(std::string file) {
    CommandLine line;
    line.captureFile = std::move(file);
    return line;
}
// The line comes in by value and goes out changed, so rows share no state. The change is a plain
// function pointer, and a lambda converts to one only if it captures nothing; the values a row
// expects therefore have to be written inside its lambda.
CommandLine With(CommandLine line, void (*change)(CommandLine&)) {
    change(line);
    return line;
}
// The rows for verify's help pass no file name here, because --help ends the parsing before a
// missing file is complained about. Without --help the same arguments are an error, as
// VerifyWithoutFile shows.
CommandLine Verify(std::string file, bool counter = false) {
    CommandLine line;
    line.command = CommandLine::Command::Verify;
    line.verify.captureFile = std::move(file);
    line.verify.counter = counter;
    return line;
}
// Unlike in With, the change sees only the export options. A row that must also set a field of the
// CommandLine itself wraps the result in With, as ExportHelpNeedsNothingElse does for the help
// flag.
CommandLine Export(std::string file, void (*change)(ExportOptions&)) {
    CommandLine line;
    line.command = CommandLine::Command::Export;
    line.exportOptions.captureFile = std::move(file);
    change(line.exportOptions);
    return line;
}

// Several rows pin down the order of reading. Arguments are taken from left to right, and --help
// or --version ends the reading: a --bogus after it goes unnoticed, while a --headless before it
// is kept. A repeated option replaces its earlier value. An option that must have a value takes
// the next argument whatever it looks like, so "--simulate --bogus" gives the settings "--bogus".
// A count with a fraction must come out whole: 2147483.647k is 2147483647, the largest frame
// limit.
const ParseCase kParseCases[] = {
    {"Nothing", {}, {}},
    {"CaptureFileOnly", {"cap.bin"}, Capture("cap.bin")},
    {"DeviceLibraryBefore",
     {"--device-library", "/opt/v.so", "cap.bin"},
     With(Capture("cap.bin"), [](CommandLine& l) { l.deviceLibrary = "/opt/v.so"; })},
    {"DeviceLibraryAfterWithEquals",
     {"cap.bin", "--device-library=/opt/v.so"},
     With(Capture("cap.bin"), [](CommandLine& l) { l.deviceLibrary = "/opt/v.so"; })},
    {"Simulate",
     {"--simulate", "boards=0x5,clock=1000", "cap.bin"},
     With(Capture("cap.bin"), [](CommandLine& l) { l.simulate = "boards=0x5,clock=1000"; })},
    {"SimulateValueWithEquals",
     {"--simulate=end=never", "cap.bin"},
     With(Capture("cap.bin"), [](CommandLine& l) { l.simulate = "end=never"; })},
    {"Headless",
     {"--headless", "cap.bin"},
     With(Capture("cap.bin"), [](CommandLine& l) { l.headless = true; })},
    {"HelpEndsParsing", {"--help", "--bogus"}, With({}, [](CommandLine& l) { l.help = true; })},
    {"VersionEndsParsing",
     {"cap.bin", "--version", "extra", "more"},
     With(Capture("cap.bin"), [](CommandLine& l) { l.version = true; })},
    {"DoubleDashEndsOptions", {"--", "--help"}, Capture("--help")},
    {"LoneDashIsAFile", {"-"}, Capture("-")},
    {"PathWithBlanks", {"my capture.bin"}, Capture("my capture.bin")},
    {"LaterValueWins",
     {"--simulate", "a", "--simulate", "b", "c.bin"},
     With(Capture("c.bin"), [](CommandLine& l) { l.simulate = "b"; })},
    {"ValueLooksLikeAnOption",
     {"--simulate", "--bogus", "c.bin"},
     With(Capture("c.bin"), [](CommandLine& l) { l.simulate = "--bogus"; })},
    {"DashNumberAfterDoubleDash", {"--", "-5"}, Capture("-5")},
    {"HelpKeepsWhatStoodBefore",
     {"--headless", "--help", "--device-library="},
     With({}, [](CommandLine& l) { l.headless = l.help = true; })},
    {"NoSidecar",
     {"--no-sidecar", "c.bin"},
     With(Capture("c.bin"), [](CommandLine& l) { l.noSidecar = true; })},
    {"StreamWithSync",
     {"c.bin", "--stream", "--sync", "2.5"},
     With(Capture("c.bin"),
          [](CommandLine& l) {
              // Options may follow the file name, and the seconds may have a fraction.
              l.stream = true;
              l.syncSeconds = 2.5;
          })},
    {"SyncWithEqualsBeforeStream",
     {"--sync=1e-3", "--stream", "c.bin"},
     With(Capture("c.bin"),
          [](CommandLine& l) {
              // 1e-3 is 0.001 seconds, exactly the lower bound of one millisecond, so the row
              // holds both the exponent form and the bound itself as accepted. Here --sync stands
              // before the --stream it depends on, so whether --stream is missing can be judged
              // only after the last argument.
              l.stream = true;
              l.syncSeconds = 0.001;
          })},
    {"SyncWholeMilliseconds",
     {"--stream", "--sync", "0.007", "c.bin"},
     With(Capture("c.bin"),
          [](CommandLine& l) {
              // 0.007 has no exact binary form, yet it must pass as 7 whole milliseconds. A check
              // for whole milliseconds that allowed for no rounding could refuse such values;
              // 0.0015, which is one and a half, has to be refused all the same.
              l.stream = true;
              l.syncSeconds = 0.007;
          })},
    {"SyncLongest",
     {"--stream", "--sync", "4294967", "c.bin"},
     With(Capture("c.bin"),
          [](CommandLine& l) {
              // The upper bound in whole seconds: 4294967 s is 4294967000 ms, which still fits
              // below 2^32 = 4294967296. One second more gives 4294968000 ms, which does not, and
              // SyncThatWouldWrap expects that to be refused.
              l.stream = true;
              l.syncSeconds = 4294967;
          })},
    {"FrameLimitSmallest",
     {"--frame-limit", "1", "c.bin"},
     With(Capture("c.bin"), [](CommandLine& l) { l.frameLimit = 1; })},
    {"FrameLimitLargest",
     {"c.bin", "--frame-limit=2147483647"},
     With(Capture("c.bin"), [](CommandLine& l) { l.frameLimit = 2147483647u; })},
    // The folder's value may be left out (the default folder): an option or the end follows.
    {"CaptureDirDefault", {"--capture-dir"}, With({}, [](CommandLine& l) { l.captureDir = ""; })},
    {"CaptureDirDefaultBeforeAnOption",
     {"--capture-dir", "--headless"},
     With({},
          [](CommandLine& l) {
              // An argument that starts with a dash is taken for the next option and not for the
              // folder, so --headless keeps its own meaning. This is the opposite of --simulate,
              // whose value is required and may look like an option.
              l.captureDir = "";
              l.headless = true;
          })},
    {"CaptureDirGiven",
     {"--headless", "--capture-dir", "/data/runs"},
     With({},
          [](CommandLine& l) {
              // A following argument without a dash is the folder, even though the value is
              // optional. A capture file can therefore not be named right after a bare
              // --capture-dir; the two together are refused in any case.
              l.captureDir = "/data/runs";
              l.headless = true;
          })},
    {"CaptureDirWithEquals",
     {"--capture-dir=runs"},
     With({}, [](CommandLine& l) { l.captureDir = "runs"; })},
    // Only the first argument chooses a command.
    {"FileNamedVerifyAfterDoubleDash", {"--", "verify"}, Capture("verify")},
    {"FileNamedVerifyAfterAnOption",
     {"--headless", "verify"},
     With(Capture("verify"), [](CommandLine& l) { l.headless = true; })},
    {"Verify", {"verify", "cap.bin"}, Verify("cap.bin")},
    {"VerifyCounterAfterThePath", {"verify", "cap.bin", "--counter"}, Verify("cap.bin", true)},
    {"VerifyFileNamedExport", {"verify", "export"}, Verify("export")},
    {"VerifyRepair",
     {"verify", "--repair", "cap.bin"},
     With(Verify("cap.bin"), [](CommandLine& l) { l.verify.repair = true; })},
    {"VerifyPathStartingWithDash", {"verify", "--counter", "--", "-c.bin"}, Verify("-c.bin", true)},
    {"VerifyHelpNeedsNoFile",
     {"verify", "--help"},
     With(Verify(""), [](CommandLine& l) { l.help = true; })},
    {"ExportVcd",
     {"export", "cap.bin", "--vcd", "out.vcd"},
     Export("cap.bin", [](ExportOptions& e) { e.vcdFile = "out.vcd"; })},
    {"ExportEverything",
     {"export", "--sr=out.sr", "--vcd", "out.vcd", "--bus", "--start", "0", "--count", "1",
      "--channels", "0,3,8-15", "--samplerate", "1e6", "cap.bin"},
     Export("cap.bin",
            [](ExportOptions& e) {
                // The row sets all the export fields that the comparison looks at, with the
                // capture file last and both ways of giving a value. The channel list is compared
                // as the text 0,3,8-15, so the parser has to hand it on without expanding the
                // range.
                e.srFile = "out.sr";
                e.vcdFile = "out.vcd";
                e.bus = true;
                e.start = 0;
                e.count = 1;
                e.channels = "0,3,8-15";
                e.sampleRateHz = 1e6;
            })},
    {"ExportLargestStart",
     {"export", "cap.bin", "--sr", "o.sr", "--start=18446744073709551615"},
     Export("cap.bin",
            [](ExportOptions& e) {
                // This is 2^64 - 1, the largest value of 64 unsigned bits. ExportStartTooLarge
                // gives one more and must fail, so that a start is not wrapped round to 0.
                e.srFile = "o.sr";
                e.start = 18446744073709551615u;
            })},
    // 0 is an external clock of unknown rate: one time step per sample.
    {"ExportStartAndCountWithMultipliers",
     {"export", "c", "--vcd", "o", "--start", "1M", "--count=16Ki"},
     Export("c",
            [](ExportOptions& e) {
                // The two multipliers have different bases: 1M is 1 x 1000 x 1000 = 1000000, while
                // 16Ki is 16 x 1024 = 16384. Both export positions accept them just as the
                // recording counts do.
                e.vcdFile = "o";
                e.start = 1'000'000;
                e.count = 16'384;
            })},
    {"ExportSampleRateZero",
     {"export", "c", "--vcd", "o", "--samplerate", "0"},
     Export("c",
            [](ExportOptions& e) {
                // 0 is the lowest rate that passes; the error rows refuse -1, nan and inf.
                e.vcdFile = "o";
                e.sampleRateHz = 0.0;
            })},
    {"ShortHelp", {"-h"}, With({}, [](CommandLine& l) { l.help = true; })},
    {"ShortVersion", {"-V", "--bogus"}, With({}, [](CommandLine& l) { l.version = true; })},
    {"Quiet", {"-q", "c"}, With(Capture("c"), [](CommandLine& l) { l.quiet = true; })},
    {"QuietLong", {"c", "--quiet"}, With(Capture("c"), [](CommandLine& l) { l.quiet = true; })},
    {"List", {"--list"}, With({}, [](CommandLine& l) { l.list = true; })},
    {"ListJsonOnTheSimulatedBoards",
     {"--simulate", "boards=0x5", "--list", "--json"},
     With({},
          [](CommandLine& l) {
              // --json is accepted here because --list stands with it; JsonWithoutList shows it
              // refused alone. No capture file is given, since --list refuses one.
              l.simulate = "boards=0x5";
              l.list = l.json = true;
          })},
    {"Board", {"--board", "2", "c"}, With(Capture("c"), [](CommandLine& l) { l.board = 2; })},
    {"BoardHighest", {"--board=31", "c"}, With(Capture("c"), [](CommandLine& l) { l.board = 31; })},
    {"Samples",
     {"--samples", "1000000", "c"},
     With(Capture("c"), [](CommandLine& l) { l.samples = 1'000'000; })},
    {"SamplesOne", {"--samples=1", "c"}, With(Capture("c"), [](CommandLine& l) { l.samples = 1; })},
    // Counts take the multipliers of logic analyzers' command lines: k, M, G are powers of
    // 1000, Ki, Mi, Gi of 1024; a fraction where the count comes out whole.
    {"SamplesKilo",
     {"--samples", "2k", "c"},
     With(Capture("c"), [](CommandLine& l) { l.samples = 2'000; })},
    {"SamplesKiloUpperCase",
     {"--samples", "2K", "c"},
     With(Capture("c"), [](CommandLine& l) { l.samples = 2'000; })},
    {"SamplesMega",
     {"--samples=10M", "c"},
     With(Capture("c"), [](CommandLine& l) { l.samples = 10'000'000; })},
    {"SamplesGiga",
     {"--samples", "1G", "c"},
     With(Capture("c"), [](CommandLine& l) { l.samples = 1'000'000'000; })},
    {"SamplesWithAFraction",
     {"--samples", "2.50M", "c"},
     With(Capture("c"), [](CommandLine& l) { l.samples = 2'500'000; })},
    {"SamplesKibi",
     {"--samples", "64Ki", "c"},
     With(Capture("c"), [](CommandLine& l) { l.samples = 65'536; })},
    {"SamplesGibi",
     {"--samples", "3Gi", "c"},
     With(Capture("c"), [](CommandLine& l) { l.samples = 3'221'225'472; })},
    {"SamplesLargestWithAMultiplier",
     {"--samples", "18446744073G", "c"},
     With(Capture("c"), [](CommandLine& l) { l.samples = 18'446'744'073'000'000'000u; })},
    {"FrameLimitKilo",
     {"--frame-limit", "12k", "c"},
     With(Capture("c"), [](CommandLine& l) { l.frameLimit = 12'000; })},
    {"FrameLimitLargestWithAMultiplier",
     {"--frame-limit", "2147483.647k", "c"},
     With(Capture("c"), [](CommandLine& l) { l.frameLimit = 2'147'483'647u; })},
    {"TimeMilliseconds",
     {"--time", "500ms", "c"},
     With(Capture("c"), [](CommandLine& l) { l.timeMs = 500; })},
    {"TimeSeconds",
     {"--time=10s", "c"},
     With(Capture("c"), [](CommandLine& l) { l.timeMs = 10'000; })},
    {"TimeMinutes",
     {"--time", "5m", "c"},
     With(Capture("c"), [](CommandLine& l) { l.timeMs = 300'000; })},
    {"TimeHoursWithAFraction",
     {"--time", "1.5h", "c"},
     With(Capture("c"), [](CommandLine& l) { l.timeMs = 5'400'000; })},
    {"TimeAndSamplesTogether",
     {"--time", "2s", "--samples", "5", "--stream", "c"},
     With(Capture("c"),
          [](CommandLine& l) {
              // The two limits do not exclude or replace each other: both values have to reach the
              // result, 2s as 2000 ms and the count as 5.
              l.timeMs = 2000;
              l.samples = 5;
              l.stream = true;
          })},
    {"HelpCommand",
     {"help"},
     With({}, [](CommandLine& l) { l.command = CommandLine::Command::Help; })},
    {"HelpOnVerify",
     {"help", "verify"},
     With({},
          [](CommandLine& l) {
              // Both fields are needed: command says that help was asked for, and helpTopic says
              // on what. The result differs from that of "verify --help", which keeps Verify as
              // the command and sets the help flag instead.
              l.command = CommandLine::Command::Help;
              l.helpTopic = CommandLine::Command::Verify;
          })},
    {"HelpOnExport",
     {"help", "export"},
     With({},
          [](CommandLine& l) {
              // Here export is only a topic, so the things the command itself insists on, a
              // capture file and an output format, are not asked for.
              l.command = CommandLine::Command::Help;
              l.helpTopic = CommandLine::Command::Export;
          })},
    {"FileNamedHelpAfterDoubleDash", {"--", "help"}, Capture("help")},
    // What looks like a mistyped command (below) is a capture file after "--", or with an
    // extension or a folder, or not first, or when it is too far from every command.
    {"MistypedCommandAfterDoubleDash", {"--", "verfy"}, Capture("verfy")},
    {"MistypedCommandWithAnExtension", {"verfy.bin"}, Capture("verfy.bin")},
    {"MistypedCommandInAFolder", {"runs/verfy"}, Capture("runs/verfy")},
    {"MistypedCommandNotFirst",
     {"--headless", "verfy"},
     With(Capture("verfy"), [](CommandLine& l) { l.headless = true; })},
    {"TwoEditsFromHelp", {"hello"}, Capture("hello")},
    {"ThreeEditsFromVerify", {"vrfy1"}, Capture("vrfy1")},
    {"VerifyShortHelp", {"verify", "-h"}, With(Verify(""), [](CommandLine& l) { l.help = true; })},
    {"ExportHelpNeedsNothingElse",
     {"export", "--help"},
     With(Export("", [](ExportOptions&) {}), [](CommandLine& l) { l.help = true; })},
};

// Declared ahead of the comparison of CommandLine, which uses it for its verify member. A field
// that is not compared here cannot fail a row, whatever the parser puts into it.
bool operator==(const VerifyOptions& a, const VerifyOptions& b) {
    return a.captureFile == b.captureFile && a.counter == b.counter && a.repair == b.repair;
}

// The sample rate is compared exactly, without a tolerance. That works because the text in a row's
// arguments and the literal in its expected value stand for the same number, such as 1e6, and must
// give the same double.
bool operator==(const ExportOptions& a, const ExportOptions& b) {
    return a.captureFile == b.captureFile && a.vcdFile == b.vcdFile && a.srFile == b.srFile &&
           a.bus == b.bus && a.start == b.start && a.count == b.count && a.channels == b.channels &&
           a.sampleRateHz == b.sampleRateHz;
}

//! The same condition text, or none on both sides.
bool SameCondition(const std::optional<TriggerCondition>& a,
                   const std::optional<TriggerCondition>& b) {
    // The order of the tests protects the access: once both sides are known to agree on having a
    // value, an empty a means an empty b, and neither is dereferenced. Two conditions count as
    // equal if their texts are, so the same condition written in another way would differ.
    return a.has_value() == b.has_value() && (!a || a->Text() == b->Text());
}

// This decides what the accepted rows really check. A new field of CommandLine has to be added
// here, or a parser that sets it wrongly, or not at all, still passes. The trigger conditions go
// through SameCondition, which compares them by their text.
bool operator==(const CommandLine& a, const CommandLine& b) {
    return SameCondition(a.trigger, b.trigger) && SameCondition(a.stopTrigger, b.stopTrigger) &&
           a.preTriggerSamples == b.preTriggerSamples && a.preTriggerMs == b.preTriggerMs &&
           a.command == b.command && a.captureFile == b.captureFile &&
           a.deviceLibrary == b.deviceLibrary && a.simulate == b.simulate &&
           a.headless == b.headless && a.noSidecar == b.noSidecar && a.stream == b.stream &&
           a.syncSeconds == b.syncSeconds && a.frameLimit == b.frameLimit && a.help == b.help &&
           a.version == b.version && a.verify == b.verify && a.exportOptions == b.exportOptions &&
           a.samples == b.samples && a.timeMs == b.timeMs && a.board == b.board &&
           a.captureDir == b.captureDir && a.list == b.list && a.json == b.json &&
           a.quiet == b.quiet && a.helpTopic == b.helpTopic && a.splitBytes == b.splitBytes &&
           a.splitMs == b.splitMs && a.keep == b.keep && a.keepFreeBytes == b.keepFreeBytes;
}

// One test body for several tables: the suites below each feed it their own rows under a prefix of
// their own, which keeps the names of the tests apart.
class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, ReadsWhatTheUserAskedFor) {
    // EXPECT_TRUE with a written-out comparison is needed here. EXPECT_EQ compares inside
    // GoogleTest's own templates, where lookup would not reach an operator== in this unnamed
    // namespace for a type that lives outside it. The price is that a failure names the row but
    // not the field that differs.
    EXPECT_TRUE(ParseCommandLine(GetParam().arguments) == GetParam().expected);
}

// The last argument turns the row's name into the end of the test's name, for example
// CommandLine/ParseTest.ReadsWhatTheUserAskedFor/Quiet. GoogleTest wants such names unique within
// a suite and made of letters, digits and underscores, so a new row needs a name of that form.
INSTANTIATE_TEST_SUITE_P(CommandLine, ParseTest, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A split implies --stream; sizes with B after the multiplier or without, durations as --time
// has them; the last --split given wins, whichever kind it is.
// Made in a function of their own: in the table's static initialisation, GCC 12 at -O3 takes the
// string assignments of the cases above for overlapping copies.
std::vector<ParseCase> SplitCases() {
    return {
        {"SplitBySizeWithItsUnit",
         {"--split", "1GiB", "--keep", "4", "--keep-free", "500MB", "c.bin"},
         With(Capture("c.bin"),
              [](CommandLine& l) {
                  // Expected although the arguments hold no --stream: the split alone has to
                  // switch it on.
                  l.stream = true;
                  // GiB counts in powers of 1024, so 1GiB is 2^30 = 1073741824 bytes. The MB of
                  // --keep-free in the same row counts in powers of 1000, so 500MB is 500000000;
                  // mixing up the two bases would fail one of the two fields.
                  l.splitBytes = uint64_t{1} << 30;
                  l.keep = 4;
                  l.keepFreeBytes = 500'000'000;
              })},
        {"SplitBySizeInBytes",
         {"--split=16384", "--keep-free", "0", "c.bin"},
         With(Capture("c.bin"),
              [](CommandLine& l) {
                  // A number without a unit is a count of bytes. 16384 is 16 x 1024, exactly the
                  // 16KiB that the error message of SplitUnderAFrame names as the least size, so
                  // the bound itself has to be accepted. For --keep-free even 0 is a valid size.
                  l.stream = true;
                  l.splitBytes = 16384;
                  l.keepFreeBytes = 0;
              })},
        {"SplitByTimeLastWins",
         {"--split", "64Mi", "--split", "10m", "c.bin"},
         With(Capture("c.bin"),
              [](CommandLine& l) {
                  // 10m is 10 x 60 x 1000 = 600000 ms. The row leaves splitBytes at its default,
                  // so the later --split must also take back the 64Mi that the earlier one set; a
                  // parser that kept both would fail here.
                  l.stream = true;
                  l.splitMs = 600'000;
              })},
    };
}

// Uses the same test under a second prefix. The rows come from a function call and are copied by
// ValuesIn, so the vector it returns need not outlive this statement.
INSTANTIATE_TEST_SUITE_P(CommandLineSplit, ParseTest, ::testing::ValuesIn(SplitCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Meant for texts that are known to be valid conditions: the parsed condition is dereferenced
// without asking whether there is one. It builds the expected value with the same Parse that makes
// a condition from text, so these rows check that the option's text arrives and not how a
// condition is read.
TriggerCondition Parsed(const char* text) {
    return *TriggerCondition::Parse(text).condition;
}

// The history as a count or a duration (the last one given wins); conditions kept as written.
// In a function of their own, as SplitCases().
std::vector<ParseCase> TriggerCases() {
    return {
        {"TriggerWithHistoryInSamples",
         {"--trigger", "D0=rise", "--pre-trigger", "64k", "c"},
         With(Capture("c"),
              [](CommandLine& l) {
                  l.trigger = Parsed("D0=rise");
                  // The k of a history is decimal as in the other counts: 64 x 1000 = 64000
                  // samples, not 65536.
                  l.preTriggerSamples = 64'000;
              })},
        {"TriggerWithHistoryAsTimeLastWins",
         {"--pre-trigger", "100", "--trigger=pattern=0x00F0/0x00FF", "--pre-trigger", "1ms", "c"},
         With(Capture("c"),
              [](CommandLine& l) {
                  // The argument "--trigger=pattern=0x00F0/0x00FF" has two equals signs. Only the
                  // first parts the option from its value, so the condition has to arrive as
                  // "pattern=0x00F0/0x00FF".
                  l.trigger = Parsed("pattern=0x00F0/0x00FF");
                  // The earlier 100 was a count of samples and the later 1ms is a duration. As
                  // with --split, the later one replaces the earlier across kinds, so
                  // preTriggerSamples has to be back at its default.
                  l.preTriggerMs = 1;
              })},
        {"StopTriggerAlone",
         {"--stop-trigger", "D2=pulse<80", "c"},
         With(Capture("c"), [](CommandLine& l) { l.stopTrigger = Parsed("D2=pulse<80"); })},
    };
}

INSTANTIATE_TEST_SUITE_P(CommandLineTrigger, ParseTest, ::testing::ValuesIn(TriggerCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// One refused command line. The arguments are otherwise as good as they need to be for the parser
// to reach the mistake the row is about, since only one message is thrown.
struct ErrorCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* says;  // part of the error message
};

// Prints the row's name when a test fails; see the PrintTo of ParseCase for why it stands in this
// namespace.
void PrintTo(const ErrorCase& c, std::ostream* out) {
    *out << c.name;
}

// Bounds are tried just past their edge: 2Gi is 2 x 1073741824 = 2147483648, one above the largest
// frame limit, and 18446744074G passes 2^64 - 1 only once it is multiplied. 8785h is one hour more
// than 366 x 24 = 8784. A mistake that stands before --help is still reported, because the parser
// has not yet reached the option that would end its reading. The rows with mistyped commands count
// on there being no file of that name, such as verfy, in the current folder.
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
    {"SimulationWithVendorLibrary", {"--simulate", "a", "--device-library", "v.so"}, "--simulate"},
    {"UnknownOptionWithValue", {"--bogus=1", "cap.bin"}, "unknown option: --bogus"},
    {"DashNumber", {"-5"}, "unknown option: -5"},
    {"TripleDash", {"---x"}, "unknown option: ---x"},
    {"EmptyValueAsNextArgument", {"--simulate", "", "cap.bin"}, "--simulate needs a value"},
    {"TrueForAFlag", {"--headless=true", "cap.bin"}, "--headless takes no value"},
    {"ValueForANewFlag", {"--stream=1", "cap.bin"}, "--stream takes no value"},
    {"SecondFileBeforeHelp", {"a", "b", "--help"}, "unexpected argument: b"},
    {"BadValueBeforeHelp", {"--frame-limit", "0", "--help"}, "--frame-limit"},
    {"CommandOptionWhenRecording", {"--counter", "cap.bin"}, "unknown option: --counter"},
    {"SyncWithoutStream", {"--sync", "1", "cap.bin"}, "--sync applies to --stream only"},
    {"SyncZero",
     {"--stream", "--sync", "0", "c"},
     "option --sync needs a number of seconds above 0, not \"0\""},
    {"SyncNegative", {"--stream", "--sync", "-1", "c"}, "--sync needs a number of seconds"},
    {"SyncInfinite", {"--stream", "--sync=inf", "c"}, "--sync needs a number of seconds"},
    {"SyncMissing", {"c", "--stream", "--sync"}, "option --sync needs a value"},
    // Kept in whole milliseconds of 32 bits: less than one, or more than those hold, would
    // never sync or sync far too often.
    {"SyncBelowAMillisecond",
     {"--stream", "--sync", "0.0001", "c"},
     "option --sync: 0.0001 is out of range (0.001 to 4294967 seconds)"},
    {"SyncBeyond32BitMilliseconds",
     {"--stream", "--sync", "4294967.296", "c"},
     "option --sync: 4294967.296 is out of range (0.001 to 4294967 seconds)"},
    // Kept in whole milliseconds: a fraction of one would be rounded away unseen.
    {"SyncFractionOfAMillisecond",
     {"--stream", "--sync", "0.0015", "c"},
     "option --sync: 0.0015 is not a whole number of milliseconds"},
    {"SyncLongestAndAFraction",
     {"--stream", "--sync", "4294966.9995", "c"},
     "option --sync: 4294966.9995 is not a whole number of milliseconds"},
    {"SyncThatWouldWrap",
     {"--stream", "--sync=4294968", "c"},
     "option --sync: 4294968 is out of range (0.001 to 4294967 seconds)"},
    {"FrameLimitZero",
     {"--frame-limit", "0", "c"},
     "option --frame-limit needs a whole number of at least 1, such as 5000, 10k, 2.5M, 1G or "
     "64Ki, not \"0\""},
    {"FrameLimitNegative", {"--frame-limit=-1", "c"}, "--frame-limit needs a whole number"},
    {"FrameLimitTrailingText", {"--frame-limit", "12x", "c"}, "not \"12x\""},
    // The acquisition thread's frame counter is 32-bit signed.
    {"FrameLimitTooLarge",
     {"--frame-limit", "2147483648", "c"},
     "option --frame-limit: 2147483648 is too large (at most 2147483647)"},
    {"CaptureDirAndFile", {"--capture-dir", "runs", "c.bin"}, "not both"},
    {"CaptureDirDefaultAndFile", {"c.bin", "--capture-dir"}, "not both"},
    {"CaptureDirEmpty", {"--capture-dir=", "--headless"}, "--capture-dir needs a value"},
    {"VerifyWithoutFile", {"verify"}, "verify needs a CAPTURE_FILE"},
    {"VerifyTwoFiles", {"verify", "a", "b"}, "unexpected argument: b"},
    {"VerifyRecordingOption", {"verify", "--headless", "a"}, "unknown option: --headless"},
    {"VerifyCounterWithValue", {"verify", "--counter=yes", "a"}, "--counter takes no value"},
    {"ExportWithoutFormat",
     {"export", "cap.bin", "--bus"},
     "export needs --vcd OUT.vcd or --sr OUT.sr"},
    {"ExportWithoutFile", {"export", "--vcd", "o.vcd"}, "export needs a CAPTURE_FILE"},
    {"ExportVcdMissing", {"export", "cap.bin", "--vcd"}, "option --vcd needs a value"},
    {"ExportSrEmpty", {"export", "--sr=", "cap.bin"}, "option --sr needs a value"},
    {"ExportChannelsEmpty",
     {"export", "c", "--vcd", "o", "--channels="},
     "--channels needs a value"},
    {"ExportNegativeStart",
     {"export", "c", "--vcd", "o", "--start", "-1"},
     "option --start needs a whole number of at least 0, such as 5000, 10k, 2.5M, 1G or 64Ki, "
     "not \"-1\""},
    {"ExportStartTooLarge",
     {"export", "c", "--vcd", "o", "--start", "18446744073709551616"},
     "--start: 18446744073709551616 is too large"},
    {"ExportCountZero",
     {"export", "c", "--vcd", "o", "--count=0"},
     "option --count needs a whole number of at least 1"},
    {"ExportSampleRateNegative",
     {"export", "c", "--vcd", "o", "--samplerate", "-1"},
     "option --samplerate needs a rate in Hz, or 0 for an external clock, not \"-1\""},
    {"ExportSampleRateText",
     {"export", "c", "--vcd", "o", "--samplerate", "fast"},
     "--samplerate needs a rate in Hz"},
    {"ExportSampleRateNan",
     {"export", "c", "--vcd", "o", "--samplerate=nan"},
     "--samplerate needs a rate in Hz"},
    {"ExportSampleRateInfinite",
     {"export", "c", "--vcd", "o", "--samplerate", "inf"},
     "--samplerate needs a rate in Hz"},
    {"ExportVersion", {"export", "--version"}, "unknown option: --version"},
    {"ShortOptionsTogether", {"-qV"}, "unknown option: -qV"},
    {"ShortNameWithOneDashLong", {"-quiet", "c"}, "unknown option: -quiet"},
    {"JsonWithoutList", {"--json", "c"}, "--json applies to --list only"},
    {"ListWithAFile", {"--list", "c"}, "--list records nothing"},
    {"BoardNegative", {"--board", "-1", "c"}, "option --board needs a whole number of at least 0"},
    {"BoardName", {"--board", "first", "c"}, "not \"first\""},
    {"SamplesZero", {"--samples", "0", "c"}, "option --samples needs a whole number of at least 1"},
    {"SamplesTooLarge",
     {"--samples", "18446744073709551616", "c"},
     "--samples: 18446744073709551616 is too large"},
    {"SamplesTooLargeWithAMultiplier",
     {"--samples", "18446744074G", "c"},
     "option --samples: 18446744074G is too large (at most 18446744073709551615)"},
    {"SamplesDigitsTooLargeWithAMultiplier",
     {"--samples", "18446744073709551616.5k", "c"},
     "--samples: 18446744073709551616.5k is too large"},
    {"FrameLimitTooLargeWithAMultiplier",
     {"--frame-limit", "2Gi", "c"},
     "option --frame-limit: 2Gi is too large (at most 2147483647)"},
    {"SamplesUnknownMultiplier",
     {"--samples", "10X", "c"},
     "option --samples needs a whole number of at least 1, such as 5000, 10k, 2.5M, 1G or 64Ki, "
     "not \"10X\""},
    // Minutes or milli? Neither makes a count.
    {"SamplesLowerCaseM", {"--samples", "10m", "c"}, "not \"10m\""},
    {"SamplesMultiplierWithAUnit", {"--samples", "5kB", "c"}, "not \"5kB\""},
    {"SamplesMultiplierAlone", {"--samples", "k", "c"}, "not \"k\""},
    {"SamplesFractionWithoutMultiplier", {"--samples", "2.5", "c"}, "not \"2.5\""},
    {"SamplesFractionThatIsNoCount", {"--samples", "1.0001k", "c"}, "not \"1.0001k\""},
    {"SamplesTwoPoints", {"--samples", "1.2.3k", "c"}, "not \"1.2.3k\""},
    {"SamplesZeroWithAMultiplier",
     {"--samples", "0k", "c"},
     "option --samples needs a whole number of at least 1"},
    {"SamplesNegativeWithAMultiplier", {"--samples", "-1k", "c"}, "not \"-1k\""},
    {"SamplesBlankBeforeTheMultiplier", {"--samples", "10 M", "c"}, "not \"10 M\""},
    {"TimeWithoutUnit",
     {"--time", "10", "c"},
     "option --time needs a duration such as 500ms, 10s, 5m or 2h, not \"10\""},
    {"TimeUnknownUnit", {"--time", "3d", "c"}, "--time needs a duration"},
    {"TimeZero", {"--time", "0s", "c"}, "option --time: 0s is out of range (1ms to 8784h"},
    {"TimeUnderAMillisecond",
     {"--time", "0.4ms", "c"},
     "option --time: 0.4ms is out of range (1ms to 8784h, 366 days)"},
    {"TimeBeyondAYear", {"--time", "8785h", "c"}, "option --time: 8785h is out of range"},
    {"TimeTwoPoints", {"--time", "1.2.3s", "c"}, "--time needs a duration"},
    {"TimeNegative", {"--time=-1s", "c"}, "--time needs a duration"},
    {"TimeMissing", {"c", "--time"}, "option --time needs a value"},
    // A first argument close to a command, of no file that exists, is taken for a mistyping.
    {"MistypedVerify",
     {"verfy"},
     "there is no command verfy: did you mean verify? (a capture file named so: digirec -- "
     "verfy)"},
    {"MistypedVerifyWithOptions", {"verifyy", "--headless"}, "did you mean verify?"},
    {"MistypedExportSwapped", {"exprot", "c", "--vcd", "o"}, "did you mean export?"},
    {"MistypedInspect", {"inspct", "c"}, "did you mean inspect?"},
    {"MistypedHelp", {"hlep"}, "did you mean help?"},
    {"CommandInCapitals", {"Verify", "c"}, "did you mean verify?"},
    {"MistypedCommandBeforeHelp", {"verfy", "--help"}, "did you mean verify?"},
    {"HelpOnNoSuchCommand", {"help", "record"}, "there is no command record"},
    {"HelpOnTwoCommands", {"help", "verify", "export"}, "unexpected argument: export"},
};

// A file that exists is what the user means, however close its name is to a command's.
TEST(CommandLineMistypedCommand, IsACaptureFileWhenOneOfThatNameExists) {
    // A folder of the test's own, so that at first no file called verfy lies where the parser
    // looks.
    const InScratchFolder scratch("digirec_mistyped_command");
    EXPECT_THROW(ParseCommandLine({"verfy"}), std::invalid_argument);
    // The stream is a temporary, closed at the end of this statement, so the file is there before
    // the next line parses the same argument again. The two calls differ in nothing but this file,
    // which shows that the parser looks at the disk before it takes a name for a mistyping.
    std::ofstream("verfy") << "x";
    EXPECT_EQ(ParseCommandLine({"verfy"}).captureFile, "verfy");
}

class ParseErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// Passes only if the parser throws std::invalid_argument and its message contains the row's text.
// An exception of another type is not caught here and fails the test through GoogleTest's own
// handling.
TEST_P(ParseErrorTest, IsAUsageErrorThatSaysWhy) {
    try {
        ParseCommandLine(GetParam().arguments);
        // Reached only when the parser accepted the arguments. FAIL records the failure and
        // returns from the test, so the check of the message is not run without an error to check.
        FAIL() << "no usage error";
    } catch (const std::invalid_argument& error) {
        // A search for a part, so a row can quote the whole message or just the words that matter.
        // The full message is printed when they are not found.
        EXPECT_NE(std::string(error.what()).find(GetParam().says), std::string::npos)
            << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(CommandLine, ParseErrorTest, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// In a function of their own, as SplitCases().
std::vector<ErrorCase> SplitErrorCases() {
    // The option's demands are tried one at a time. --keep stands beside --stream and is still
    // refused, since streaming alone makes no segments to count. 1KiB is a well-formed size of
    // 1024 bytes, but it lies below the least of 16 x 1024 = 16384, and the message then gives
    // both the sizes and the durations that would do.
    return {
        {"KeepWithoutSplit",
         {"--stream", "--keep", "3", "c"},
         "--keep applies to --split and --rearm only"},
        {"KeepFreeWithoutSplit",
         {"--keep-free", "1GiB", "c"},
         "--keep-free applies to --split and --rearm only"},
        {"KeepZero",
         {"--split", "1GiB", "--keep", "0", "c"},
         "--keep needs a whole number of at least 1"},
        {"SplitWithoutSidecars", {"--split", "1h", "--no-sidecar", "c"}, "not with --no-sidecar"},
        {"SplitUnderAFrame",
         {"--split", "1KiB", "c"},
         "option --split needs a size of at least 16KiB (64MiB, 500MB, 1GiB) or a duration (30s, "
         "10m, 1h), not \"1KiB\""},
        {"SplitNeitherSizeNorTime", {"--split", "5kB", "c"}, "not \"5kB\""},
        {"KeepFreeNotASize",
         {"--split", "1h", "--keep-free", "lots", "c"},
         "--keep-free needs a size"},
    };
}

INSTANTIATE_TEST_SUITE_P(CommandLineSplit, ParseErrorTest, ::testing::ValuesIn(SplitErrorCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// --rearm depends on other options, so each row supplies what it is not about. The row with
// --split, for example, also has a trigger and a number of samples, which leaves the split as the
// thing to refuse.
std::vector<ErrorCase> RearmErrorCases() {
    return {
        {"RearmWithoutTrigger",
         {"--rearm", "--samples", "10", "c"},
         "--rearm applies to --trigger only"},
        {"RearmWithSplit",
         {"--rearm", "--trigger", "D0=rise", "--samples", "10", "--split", "1MiB", "c"},
         "--rearm writes each event as a segment of its own; not with --split"},
        {"RearmWithoutSidecars",
         {"--rearm", "--trigger", "D0=rise", "--stop-trigger", "D1=rise", "--no-sidecar", "c"},
         "not with --no-sidecar"},
    };
}

INSTANTIATE_TEST_SUITE_P(CommandLineRearm, ParseErrorTest, ::testing::ValuesIn(RearmErrorCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The settings' description is not part of the help text itself but is handed in by the caller.
// The test passes a made-up heading and expects to find it again, ended by a line break, among the
// options.
TEST(CommandLineHelp, ListsEveryOptionAndTheSimulationSettings) {
    const std::string help = HelpText("SIMULATION KEYS");
    // rfind with position 0 can match only at the very start, so this says that the help begins
    // with the usage text. The same test is used for the commands' own helps below.
    EXPECT_EQ(help.rfind(UsageText(), 0), 0u);
    for (const char* option : {"--device-library PATH", "--simulate SETTINGS", "--headless",
                               "--no-sidecar", "--stream", "--sync SECONDS", "--frame-limit N",
                               "--help", "--version", "verify", "export", "SIMULATION KEYS\n"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
}

// Guards against three kinds of drift: a command's help that no longer begins with its usage, an
// option missing from that help, and a main help whose synopsis of the command differs from the
// command's own.
TEST(CommandLineHelp, EachCommandHasItsOwnUsageAndHelp) {
    struct {
        CommandLine::Command command;
        std::string help;
        std::vector<const char*> options;
    } const commands[] = {
        {CommandLine::Command::Verify, VerifyHelpText(), {"--counter", "--repair", "--help"}},
        {CommandLine::Command::Export,
         ExportHelpText(),
         {"--vcd OUT.vcd", "--sr OUT.sr", "--bus", "--start SAMPLE", "--count N", "--channels LIST",
          "--samplerate HZ", "--help"}},
    };
    const std::string mainHelp = HelpText("");
    for (const auto& c : commands) {
        const std::string usage = UsageText(c.command);
        EXPECT_EQ(c.help.rfind(usage, 0), 0u) << usage;
        // The call without an argument gives the general usage. A command that fell back to it
        // would otherwise pass, since its help could begin with that text as well.
        EXPECT_NE(usage, UsageText());
        // The main help's synopses include the command's.
        EXPECT_NE(mainHelp.find(usage.substr(usage.find("digirec"))), std::string::npos) << usage;
        // The options are looked for together with the names of their values, such as "--start
        // SAMPLE", so a changed value name fails the test too.
        for (const char* option : c.options) {
            EXPECT_NE(c.help.find(option), std::string::npos) << usage << option;
        }
    }
}

// The parser takes its options from the same table as the help, the manual and the completion:
// every option listed is one that parses, with its short name too.
TEST(CommandLineTable, EveryOptionListedIsOneTheParserTakes) {
    // Each entry gives the words that choose a command, its table, and the arguments that the
    // command cannot do without. For export these are a file and an output, so that a lone --bus,
    // for example, is not refused for want of them. The recording command has no word of its own,
    // hence the empty list.
    const struct {
        std::vector<std::string> command;
        std::span<const OptionEntry> table;
        std::vector<std::string> rest;
    } tables[] = {{{}, RecordOptionTable(), {"c"}},
                  {{"verify"}, VerifyOptionTable(), {"c"}},
                  {{"export"}, ExportOptionTable(), {"c", "--vcd", "o"}},
                  {{"inspect"}, InspectOptionTable(), {"c"}}};
    for (const auto& t : tables) {
        for (const OptionEntry& option : t.table) {
            for (const std::string_view name : {option.longName, option.shortName}) {
                // An option may lack a short name; an empty argument would be read as a file name
                // or refused, so it is skipped.
                if (name.empty()) continue;
                std::vector<std::string> arguments = t.command;
                arguments.emplace_back(name);
                // A value that every option with a value takes: a number, or a duration.
                const bool number = option.longName != "--time" &&
                                    (option.valueName == "N" || option.valueName == "SAMPLE" ||
                                     option.valueName == "SECONDS" || option.valueName == "HZ" ||
                                     option.valueName == "W" || option.valueName == "SIZE");
                // A condition, for the options that take one.
                const bool condition = option.valueName == "COND";
                // The value need only satisfy the parser. Options whose value is neither a number
                // nor a condition get "1s", which serves as a duration and also as any plain text,
                // such as a path. An option with a new kind of value may need a case of its own
                // here.
                if (!option.valueName.empty())
                    arguments.emplace_back(condition ? "D0=rise" : number ? "1" : "1s");
                // From here on the options that depend on another get their partner, since the
                // parser would refuse them alone. A new option with such a rule needs a line here,
                // or this test fails though the option is in order.
                if (option.longName == "--pre-trigger" || option.longName == "--rearm") {
                    arguments.emplace_back("--trigger");
                    arguments.emplace_back("D0=1");
                }
                // Only the recording command ties --json to --list. The test for an empty command
                // keeps --list away from a command such as inspect, should its table hold a --json
                // of its own.
                if (option.longName == "--json" && t.command.empty())
                    arguments.emplace_back("--list");
                if (option.longName == "--sync") arguments.emplace_back("--stream");
                // The prefix takes in both --keep and --keep-free, which are refused without
                // --split. The split in turn switches streaming on, so --stream need not be added.
                if (option.longName.starts_with("--keep")) {
                    arguments.emplace_back("--split");
                    arguments.emplace_back("1h");
                }
                // A folder for new capture files stands in for CAPTURE_FILE.
                if (option.longName != "--list" &&
                    (option.longName != "--json" || !t.command.empty()) &&
                    option.longName != "--capture-dir")
                    arguments.insert(arguments.end(), t.rest.begin(), t.rest.end());
                // The name under test stands right after the words of the command: at index 0 when
                // recording and at index 1 after "verify", "export" or "inspect". That makes it
                // the right element to print on failure.
                EXPECT_NO_THROW(ParseCommandLine(arguments)) << arguments[t.command.size()];
            }
        }
    }
}

// HelpFor has to give each command the text of its own function. The settings' description, here
// "SIM", shows up only in the general help; the commands' texts are compared with functions that
// do not take it.
TEST(CommandLineHelp, IsTheSameForHelpAndTheHelpCommand) {
    EXPECT_EQ(HelpFor(CommandLine::Command::Help, "SIM"), HelpText("SIM"));
    EXPECT_EQ(HelpFor(CommandLine::Command::Verify, "SIM"), VerifyHelpText());
    EXPECT_EQ(HelpFor(CommandLine::Command::Export, "SIM"), ExportHelpText());
    EXPECT_EQ(HelpFor(CommandLine::Command::Inspect, "SIM"), InspectHelpText());
    // compress and decompress share one function, and its flag chooses between them: true for
    // compress, false for decompress. Swapping the two would give each command the other's help.
    EXPECT_EQ(HelpFor(CommandLine::Command::Compress, "SIM"), ConvertHelpText(true));
    EXPECT_EQ(HelpFor(CommandLine::Command::Decompress, "SIM"), ConvertHelpText(false));
    for (const char* option :
         {"-h, --help", "-V, --version", "-q, --quiet", "--list", "--json", "--board N",
          "--samples N", "--time DURATION", "help [verify|export|inspect|compress|decompress]",
          "--capture-dir [DIR]", "--compress"}) {
        // Here the short and long names are looked for as one piece, such as "-q, --quiet", so the
        // help has to show them side by side in that order.
        EXPECT_NE(HelpText("").find(option), std::string::npos) << option;
    }
    // A line wider than a terminal's 80 columns would wrap where it should not.
    std::istringstream lines(HelpText("") + VerifyHelpText() + ExportHelpText() +
                             InspectHelpText() + ConvertHelpText(true) + ConvertHelpText(false));
    // getline drops the line break, so the size is that of the visible text: 79 is the longest
    // that passes, and 80 fails. The size counts bytes, so a character outside ASCII would count
    // more than once.
    for (std::string line; std::getline(lines, line);) EXPECT_LT(line.size(), 80u) << line;
}

// ChosenCommand looks at the first argument and does not judge the rest, so it also answers for a
// line that the parser refuses, such as "verify --bogus". That lets the usage shown with an error
// be the one of the command the user meant.
TEST(CommandLineUsage, IsThatOfTheCommandTheFirstArgumentChooses) {
    using Command = CommandLine::Command;
    EXPECT_EQ(ChosenCommand({}), Command::Record);
    EXPECT_EQ(ChosenCommand({"verify", "--bogus"}), Command::Verify);
    EXPECT_EQ(ChosenCommand({"export"}), Command::Export);
    // A leading "--" makes what follows a file name, so this is a recording to a file called
    // export.
    EXPECT_EQ(ChosenCommand({"--", "export"}), Command::Record);
    // A command's word counts only in first place; here it comes second, and the result stays
    // Record even though the parser would refuse a second file.
    EXPECT_EQ(ChosenCommand({"cap.bin", "verify"}), Command::Record);
    EXPECT_EQ(ChosenCommand({"help", "export"}), Command::Help);
    EXPECT_EQ(ChosenCommand({"compress", "cap.bin"}), Command::Compress);
    EXPECT_EQ(ChosenCommand({"decompress", "cap.bin.zst"}), Command::Decompress);
    EXPECT_EQ(ChosenCommand({"--", "help"}), Command::Record);
}

}  // namespace
