/*
 * Checks the text form of the simulated board's settings, a comma-separated list of keys with or
 * without values. Good texts are compared with the defaults after a small change, so a case states
 * only what should differ. Bad texts have to throw std::invalid_argument with a message that names
 * the offending key or value. The help text is searched for the keys and error codes a user can
 * give.
 */
#include "device/SimulatedBoardSettings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Settings = SimulatedBoardSettings;
using ::testing::HasSubstr;

// A text and what it does to the settings. A function that changes nothing says that the text
// amounts to the defaults, as "external,internal" does, where the later word takes back the
// earlier one.
struct GoodCase {
    const char* text;
    std::function<void(Settings&)> expect;  //!< Changes the defaults into the expected result
};

void PrintTo(const GoodCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class SimulatedBoardSettingsGood : public ::testing::TestWithParam<GoodCase> {};

TEST_P(SimulatedBoardSettingsGood, ParsesOnTopOfTheDefaults) {
    Settings expected;
    GetParam().expect(expected);
    // Compares the settings as a whole, so a text that also disturbs a setting it does not mention
    // is caught.
    EXPECT_EQ(Settings::Parse(GetParam().text), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SimulatedBoardSettingsGood,
    ::testing::Values(
        GoodCase{"", [](Settings&) {}}, GoodCase{"boards=0x5", [](Settings& s) { s.boards = 0x5; }},
        GoodCase{"boards=0", [](Settings& s) { s.boards = 0; }},
        GoodCase{"boards=0xFFFFFFFF", [](Settings& s) { s.boards = 0xFFFFFFFF; }},
        // Without an end of its own, the transmission lasts ten seconds at the new clock.
        GoodCase{"clock=1000",
                 [](Settings& s) {
                     s.clockHz = 1000;
                     // Ten seconds at 1000 samples a second. The end follows the clock only
                     // because the text gives none.
                     s.endSamples = 10'000;
                 }},
        GoodCase{"end=50,clock=1000",
                 [](Settings& s) {
                     s.clockHz = 1000;
                     // The end comes before the clock here and still stands, so a later clock must
                     // not replace an end that was given.
                     s.endSamples = 50;
                 }},
        GoodCase{"clock=0X1F,end=0",
                 [](Settings& s) {
                     s.clockHz = 31;
                     // An end of 0 is a value like any other and not a missing one, which would
                     // have become 310 at this clock. The capital X in 0X1F is accepted as well.
                     s.endSamples = 0;
                 }},
        GoodCase{"end=never", [](Settings& s) { s.endSamples = Settings::Never; }},
        GoodCase{"end=80000000", [](Settings&) {}},
        GoodCase{"external", [](Settings& s) { s.externalClock = true; }},
        GoodCase{"external,internal", [](Settings&) {}},
        // An unpaced board keeps no bus unless one is given, in whatever order.
        GoodCase{"unpaced",
                 [](Settings& s) {
                     s.paced = false;
                     // Giving up the pace also drops the bus limit. The next case shows that
                     // "paced" brings back both.
                     s.busBytesPerSecond = 0;
                 }},
        GoodCase{"unpaced,paced", [](Settings&) {}},
        GoodCase{"bus=0", [](Settings& s) { s.busBytesPerSecond = 0; }},
        GoodCase{"bus=1000000,unpaced",
                 [](Settings& s) {
                     s.paced = false;
                     // The bus was given before "unpaced" and has to survive it, so what counts is
                     // whether it was given, not when.
                     s.busBytesPerSecond = 1'000'000;
                 }},
        GoodCase{"fifo=65536", [](Settings& s) { s.fifoSamples = 65536; }},
        GoodCase{"fail-every=3,fail-code=121",
                 [](Settings& s) {
                     s.failEvery = 3;
                     s.failCode = 121;
                 }},
        GoodCase{"short-every=5,vanish-after=100,block-every=7,timeout-ms=250",
                 [](Settings& s) {
                     s.shortEvery = 5;
                     s.vanishAfter = 100;
                     s.blockEvery = 7;
                     s.timeoutMs = 250;
                 }},
        GoodCase{"name=Bench board 2,pid=0xABCD",
                 [](Settings& s) {
                     s.name = "Bench board 2";
                     s.productId = 0xABCD;
                 }},
        // Blanks around items, keys and values, empty items and a trailing comma are harmless.
        GoodCase{" clock = 0x10 ,, unpaced ,", [](Settings& s) {
                     s.clockHz = 16;
                     // Derived as before: 0x10 is 16, and ten seconds of that are 160 samples.
                     s.endSamples = 160;
                     s.paced = false;
                     s.busBytesPerSecond = 0;
                 }}));

struct BadCase {
    const char* text;
    // Parts rather than the whole message, so the wording can change as long as the key and value
    // stay in it, in their quotes.
    std::vector<const char*> messageParts;  //!< What the message must name
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class SimulatedBoardSettingsBad : public ::testing::TestWithParam<BadCase> {};

TEST_P(SimulatedBoardSettingsBad, ThrowsNamingTheProblem) {
    // Caught by hand because the message has to be examined, which EXPECT_THROW does not allow. An
    // exception of another type is not caught here, and GoogleTest reports it as a failure.
    try {
        Settings::Parse(GetParam().text);
        FAIL() << "accepted";
    } catch (const std::invalid_argument& error) {
        for (const char* part : GetParam().messageParts) {
            EXPECT_THAT(error.what(), HasSubstr(part));
        }
    }
}

// Keys are case-sensitive, so "Clock" is unknown although "clock" before it is fine. Numbers have
// to be complete: "0x" has no digits and "3x" has something left over. 4294967296 is 2^32, one
// more than 32 bits hold, and has to be refused rather than wrapped round to 0.
INSTANTIATE_TEST_SUITE_P(Texts, SimulatedBoardSettingsBad,
                         ::testing::Values(BadCase{"bogus", {"unknown", "'bogus'"}},
                                           BadCase{"clock=1000,Clock=5", {"unknown", "'Clock'"}},
                                           BadCase{"=5", {"unknown", "''"}},
                                           BadCase{"clock", {"'clock'", "needs a value"}},
                                           BadCase{"external=1", {"'external'", "takes no value"}},
                                           BadCase{"clock=0", {"'0'", "'clock'"}},
                                           BadCase{"clock=abc", {"'abc'", "'clock'"}},
                                           BadCase{"clock=0x", {"'0x'", "'clock'"}},
                                           BadCase{"clock=4294967296", {"'4294967296'", "'clock'"}},
                                           BadCase{"boards=-1", {"'-1'", "'boards'"}},
                                           BadCase{"fifo=0", {"'0'", "'fifo'"}},
                                           BadCase{"end=soon", {"'soon'", "'end'"}},
                                           BadCase{"fail-every=3x", {"'3x'", "'fail-every'"}},
                                           BadCase{"fail-code=0", {"'0'", "'fail-code'"}},
                                           BadCase{"timeout-ms=", {"''", "'timeout-ms'"}},
                                           BadCase{"bus=10000000001", {"'10000000001'", "'bus'"}}));

TEST(SimulatedBoardSettingsHelp, DocumentsEveryKeyAndTheErrorCodes) {
    const std::string help = Settings::Help();
    // A key added to the parser has to be added here by hand too; nothing in this test derives the
    // list from the parser.
    for (const char* key :
         {"boards=",      "name=",       "pid=",       "clock=",       "internal",
          "external",     "paced",       "unpaced",    "fifo=",        "end=",
          "never",        "fail-every=", "fail-code=", "short-every=", "vanish-after=",
          "block-every=", "timeout-ms=", "bus=",       "21",           "87",
          "121",          "1117",        "1167"}) {
        EXPECT_THAT(help, HasSubstr(key));
    }
}

}  // namespace
