// The program as a user starts it, for what it does before any window opens.

#include <gtest/gtest.h>

#include <QProcess>

namespace {

struct Outcome {
    int status;
    QString out;
    QString err;
};

Outcome Digirec(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(DIGIREC_EXE), arguments);
    EXPECT_TRUE(process.waitForFinished(60'000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

TEST(Program, VersionPrintsTheVersion) {
    const Outcome run = Digirec({"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "digirec " DIGIREC_VERSION "\n");
}

TEST(Program, HelpListsTheOptionsAndTheSimulationSettings) {
    const Outcome run = Digirec({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.startsWith("Usage: digirec [options] CAPTURE_FILE\n"));
    EXPECT_TRUE(run.out.contains("--device-library PATH"));
    EXPECT_GT(run.out.count('\n'), 12);  // the simulated board's own settings follow
    EXPECT_TRUE(run.err.isEmpty());
}

// The short options, the help command and the command's own --help all say the same.
TEST(Program, ShortOptionsAndTheHelpCommandShowWhatTheLongOnesDo) {
    const struct {
        QStringList arguments;
        QStringList same;
    } cases[] = {
        {{"-h"}, {"--help"}},
        {{"help"}, {"--help"}},
        {{"-V"}, {"--version"}},
        {{"help", "verify"}, {"verify", "--help"}},
        {{"help", "export"}, {"export", "-h"}},
    };
    for (const auto& c : cases) {
        const Outcome run = Digirec(c.arguments);
        const Outcome same = Digirec(c.same);
        EXPECT_EQ(run.status, 0) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.out, same.out) << c.arguments.join(' ').toStdString();
        EXPECT_FALSE(run.out.isEmpty());
    }
    EXPECT_TRUE(Digirec({"help", "verify"}).out.startsWith("Usage: digirec verify"));
    EXPECT_EQ(Digirec({"-V"}).out, "digirec " DIGIREC_VERSION "\n");
}

struct UsageCase {
    const char* name;
    QStringList arguments;
    const char* says;
};

void PrintTo(const UsageCase& c, std::ostream* out) { *out << c.name; }

class UsageErrorTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrorTest, ExitsWithStatus2AndTheUsageOnStandardError) {
    const Outcome run = Digirec(GetParam().arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("digirec: ") + GetParam().says)) << run.err.toStdString();
    EXPECT_TRUE(run.err.endsWith("Usage: digirec [options] CAPTURE_FILE\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Program, UsageErrorTest,
    ::testing::Values(UsageCase{"UnknownOption", {"--bogus"}, "unknown option: --bogus"},
                      UsageCase{"TwoFiles", {"a.bin", "b.bin"}, "unexpected argument: b.bin"},
                      UsageCase{"BadSimulation", {"--simulate", "no-such-key=1", "a.bin"}, ""},
                      UsageCase{"HeadlessWithoutFile", {"--headless"},
                                "--headless needs a CAPTURE_FILE"},
                      UsageCase{"TimeWithoutUnit", {"--headless", "--time", "20", "a.bin"},
                                "option --time needs a duration"},
                      UsageCase{"JsonWithoutList", {"--json"}, "--json applies to --list only"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
