// The program as a user starts it, for what it does before any window opens.

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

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

TEST(Program, VersionPrintsTheVersionAndTheCommit) {
    const Outcome run = Digirec({"--version"});
    EXPECT_EQ(run.status, 0);
    // Built from a clone, the line names its commit; from a plain copy of the sources, the
    // version alone (the packaging test builds one of those).
#ifdef DIGIREC_BUILT_FROM_CLONE
    const QRegularExpression line("^digirec " DIGIREC_VERSION
                                  " \\(commit [0-9a-f]{7,}(-modified)?\\)\n$");
#else
    const QRegularExpression line("^digirec " DIGIREC_VERSION "\n$");
#endif
    EXPECT_TRUE(line.match(run.out).hasMatch()) << run.out.toStdString();
}

TEST(Program, HelpListsTheOptionsAndTheSimulationSettings) {
    const Outcome run = Digirec({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.startsWith("Usage: digirec [options] CAPTURE_FILE\n"));
    EXPECT_TRUE(run.out.contains("--device-library PATH"));
    EXPECT_GT(run.out.count('\n'), 12);  // the simulated board's own settings follow
    EXPECT_TRUE(run.err.isEmpty());
}

struct UsageCase {
    const char* name;
    QStringList arguments;
    const char* says;
};

void PrintTo(const UsageCase& c, std::ostream* out) {
    *out << c.name;
}

class UsageErrorTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrorTest, ExitsWithStatus2AndTheUsageOnStandardError) {
    const Outcome run = Digirec(GetParam().arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("digirec: ") + GetParam().says))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.endsWith("Usage: digirec [options] CAPTURE_FILE\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Program, UsageErrorTest,
    ::testing::Values(
        UsageCase{"UnknownOption", {"--bogus"}, "unknown option: --bogus"},
        UsageCase{"TwoFiles", {"a.bin", "b.bin"}, "unexpected argument: b.bin"},
        UsageCase{"BadSimulation", {"--simulate", "no-such-key=1", "a.bin"}, ""},
        UsageCase{"HeadlessWithoutFile", {"--headless"}, "--headless needs a CAPTURE_FILE"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
