// The program as a user starts it, for what it does before any window opens.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>
#include <csignal>

#include "program/TerminationRequests.h"

namespace {

// What one run of digirec left behind: its exit code and its two streams, kept apart so that a
// test can tell which of them a text went to.
struct Outcome {
    int status;
    QString out;
    QString err;
};

// Blocks until the program ends, for at most 60 seconds. A timeout is recorded as a failure but
// does not stop the caller, which then gets whatever had arrived by that time. QProcess collects
// both streams while it waits, so long output does not stall the program on a full pipe.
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
    // DIGIREC_VERSION has to be a string literal, because the compiler joins it to the pattern's
    // pieces. The anchors make extra text around the line fail the match.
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

// The short options, the help command and the command's own --help all say the same.
TEST(Program, ShortOptionsAndTheHelpCommandShowWhatTheLongOnesDo) {
    // Each pair is run as two processes and their standard output compared, so the wording of the
    // help can change without touching this table.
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
        // Two empty outputs would pass as equal above.
        EXPECT_FALSE(run.out.isEmpty());
    }
    // The pairs only show that two spellings agree; this shows that they reach the text for verify
    // rather than the general help.
    EXPECT_TRUE(Digirec({"help", "verify"}).out.startsWith("Usage: digirec verify"));
}

// A command line that must be refused; says is how the message begins, right after "digirec: ".
struct UsageCase {
    const char* name;
    QStringList arguments;
    const char* says;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of UsageCase.
// Without it a failure would show the parameter as raw bytes.
void PrintTo(const UsageCase& c, std::ostream* out) {
    *out << c.name;
}

class UsageErrorTest : public ::testing::TestWithParam<UsageCase> {};

// Standard output has to stay empty, so that a script reading it never takes an error for a
// result.
TEST_P(UsageErrorTest, ExitsWithStatus2AndTheUsageOnStandardError) {
    const Outcome run = Digirec(GetParam().arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("digirec: ") + GetParam().says))
        << run.err.toStdString();
    // Only the start and the end of standard error are pinned: the reason comes first and the
    // usage line last.
    EXPECT_TRUE(run.err.endsWith("Usage: digirec [options] CAPTURE_FILE\n"));
}

// The lambda turns each case's name into the last part of the test's name, as in
// Program/UsageErrorTest.ExitsWithStatus2AndTheUsageOnStandardError/UnknownOption. gtest therefore
// needs the names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Program, UsageErrorTest,
    ::testing::Values(UsageCase{"UnknownOption", {"--bogus"}, "unknown option: --bogus"},
                      UsageCase{"TwoFiles", {"a.bin", "b.bin"}, "unexpected argument: b.bin"},
                      UsageCase{"BadSimulation", {"--simulate", "no-such-key=1", "a.bin"}, ""},
                      UsageCase{
                          "HeadlessWithoutFile", {"--headless"}, "--headless needs a CAPTURE_FILE"},
                      UsageCase{"TimeWithoutUnit",
                                {"--headless", "--time", "20", "a.bin"},
                                "option --time needs a duration"},
                      UsageCase{"JsonWithoutList", {"--json"}, "--json applies to --list only"}),
    [](const auto& info) { return std::string(info.param.name); });

// A start that blocks for good, and the signal sent to end it. In waitingFor, "%1" stands for the
// library's path.
struct HangingStartCase {
    const char* name;
    int signal;
    bool namedPipe;  //!< A named pipe as the library, else a library whose GetDevices hangs
    const char* waitingFor;
};

void PrintTo(const HangingStartCase& c, std::ostream* out) {
    *out << c.name;
}

class HangingStartTest : public ::testing::TestWithParam<HangingStartCase> {};

// Starts digirec on a library that blocks it, waits until HearsRequests reports true, makes sure
// the program is still running half a second later, then sends the signal and checks how it ended.
TEST_P(HangingStartTest, ATerminationRequestEndsItWithStatus1AndWhatItWaitedFor) {
    // Nothing captured yet and a call that never returns: the request must not be lost.
    const HangingStartCase& c = GetParam();
    // Declared before the process, so it is destroyed after it: the folder goes only once the
    // program that uses it is gone.
    QTemporaryDir folder;
    QString library = QStringLiteral(FAKE_VENDOR_HANGING_LIBRARY);
    if (c.namedPipe) {
        library = folder.filePath("library.so");
        // Opening a named pipe for reading blocks until someone opens it for writing, and nobody
        // does here.
        ASSERT_EQ(::mkfifo(library.toLocal8Bit().constData(), 0600), 0);
    }
    QProcess process;
    process.start(QStringLiteral(DIGIREC_EXE),
                  {"--headless", "--device-library", library, folder.filePath("c.bin")});
    ASSERT_TRUE(process.waitForStarted());
    // Up to 1000 tries 10 ms apart, so about 10 seconds. Sent before the program handles it, the
    // signal would end the process by its default action. Running out of tries is no failure in
    // itself; the checks below decide.
    for (int tries = 0; tries < 1000 && !HearsRequests(process.processId()); ++tries)
        QThread::msleep(10);
    // Long enough to be stuck in the call; a request before it is heard all the same.
    EXPECT_FALSE(process.waitForFinished(500));
    ::kill(static_cast<pid_t>(process.processId()), c.signal);
    ASSERT_TRUE(process.waitForFinished(10'000)) << "the request went unheard";
    // QProcess reports CrashExit for a process that a signal killed, so a normal exit shows that
    // the program took the request and ended by itself.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    // For the named pipe this puts the full path of library.so between the quotes; the board list
    // texts hold no "%1" and stay as they are.
    const QString waitingFor = QString::fromUtf8(c.waitingFor).replace("%1", library);
    // The whole of standard error is compared, so a second line would fail too.
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardError()),
              "digirec: ended by a termination request while waiting for " + waitingFor + "\n");
    EXPECT_FALSE(QFile::exists(folder.filePath("c.bin")));
}

// Both kinds of hang are tried with two signals each, and between them the four cases cover
// SIGINT, SIGTERM and SIGHUP.
INSTANTIATE_TEST_SUITE_P(
    Program, HangingStartTest,
    ::testing::Values(HangingStartCase{"PipeAsLibraryInterrupted", SIGINT, true,
                                       "the device library \"%1\" to load"},
                      HangingStartCase{"PipeAsLibraryTerminated", SIGTERM, true,
                                       "the device library \"%1\" to load"},
                      HangingStartCase{"BoardListHangsTerminalClosed", SIGHUP, false,
                                       "the device library's board list (GetDevices)"},
                      HangingStartCase{"BoardListHangsInterrupted", SIGINT, false,
                                       "the device library's board list (GetDevices)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
