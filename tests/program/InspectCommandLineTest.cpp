/*
 * Feeds argument lists straight to ParseCommandLine, without starting the program, and checks
 * either the InspectOptions it fills in or the std::invalid_argument it throws.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "cli/CommandLine.h"

TEST(InspectCommandLineTest, ReadsItsOptionsWhereverTheyStand) {
    const CommandLine line = ParseCommandLine({"inspect", "--json", "cap.bin", "--start=5",
                                               "--count", "10", "--channels", "0-3", "--samplerate",
                                               "0", "--png", "p.png", "--width=800"});
    ASSERT_EQ(line.command, CommandLine::Command::Inspect);
    const InspectOptions& o = line.inspect;
    EXPECT_EQ(o.captureFile, "cap.bin");
    EXPECT_TRUE(o.json);
    EXPECT_EQ(o.start, 5u);
    EXPECT_EQ(o.count, 10u);
    EXPECT_EQ(o.channels, "0-3");
    // A rate of 0 is accepted as a value, unlike the count of 0 that the next test expects to be
    // refused.
    EXPECT_EQ(o.sampleRateHz, 0.0);
    EXPECT_EQ(o.pngFile, "p.png");
    EXPECT_EQ(o.width, 800);
    EXPECT_EQ(ParseCommandLine({"inspect", "cap.bin"}).inspect.width, InspectOptions::DefaultWidth);
    EXPECT_TRUE(ParseCommandLine({"inspect", "--help"}).help);
    // After "--" the word is a file name, so a capture called inspect can still be named.
    EXPECT_EQ(ParseCommandLine({"--", "inspect"}).captureFile, "inspect");
}

TEST(InspectCommandLineTest, RefusesWhatItCannotRead) {
    const std::vector<std::vector<std::string>> wrong = {
        {"inspect"},
        {"inspect", "cap.bin", "--count", "0"},
        {"inspect", "cap.bin", "--width", "wide"},
        {"inspect", "cap.bin", "--png"},
        {"inspect", "cap.bin", "--vcd", "x.vcd"},
        {"inspect", "a.bin", "b.bin"},
    };
    for (const auto& arguments : wrong) {
        // The last argument labels a failure, since the loop runs the same assertion for each
        // list.
        SCOPED_TRACE(arguments.back());
        EXPECT_THROW(ParseCommandLine(arguments), std::invalid_argument);
    }
    EXPECT_NE(InspectHelpText().find("--png OUT.png"), std::string::npos);
}
