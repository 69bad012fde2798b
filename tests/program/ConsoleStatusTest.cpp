// What a person at a terminal sees of a run without a window: one status line rewritten in
// place; what a script sees when standard error is no terminal: the lines as before; and -q.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct TerminalRun {
    int status = -1;
    std::string terminal;  //!< What standard error wrote to the terminal
    std::string out;       //!< Standard output (a pipe)
};

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    return text;
}

//! digirec with its standard error on a pseudo-terminal of 80 columns.
TerminalRun RunOnTerminal(const std::vector<std::string>& arguments) {
    TerminalRun run;
    int master = -1;
    int slave = -1;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return run;
    int out[2];
    if (pipe(out) != 0) return run;
    std::vector<std::string> words{DIGIREC_EXE};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(slave, 2);
        dup2(out[1], 1);
        close(master);
        close(slave);
        close(out[0]);
        close(out[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(slave);
    close(out[1]);
    // The terminal's reads end (with EIO) once the child has closed its side.
    run.terminal = ReadAll(master);
    run.out = ReadAll(out[0]);
    close(master);
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

//! The status lines written: each text after a carriage return that no line feed follows.
std::vector<std::string> StatusLines(const std::string& terminal) {
    std::vector<std::string> lines;
    // The terminal turns each line feed into "\r\n"; a status line is "\r" and its text.
    for (size_t at = terminal.find('\r'); at != std::string::npos;
         at = terminal.find('\r', at + 1)) {
        const size_t end = terminal.find_first_of("\r\n", at + 1);
        const std::string text =
            terminal.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        if (end != std::string::npos && terminal[end] == '\n') continue;
        if (!text.empty() && text.find_first_not_of(' ') != std::string::npos)
            lines.push_back(text);
    }
    return lines;
}

TEST(ConsoleStatus, OnATerminalOneLineIsRewrittenInPlace) {
    QTemporaryDir folder;
    const std::string capture = folder.filePath("c.bin").toStdString();
    const TerminalRun run = RunOnTerminal(
        {"--headless", "--simulate", "end=never,fifo=16000000", "--time", "2s", capture});
    EXPECT_EQ(run.status, 0) << run.terminal;
    const std::vector<std::string> lines = StatusLines(run.terminal);
    // About twice a second for two seconds, then the save.
    ASSERT_GE(lines.size(), 3u) << run.terminal;
    // What matters first, and what does not fit 80 columns left out rather than cut.
    const QRegularExpression progress(
        R"(^\d+%, \d+:\d\d left, (memory [^,]+, )?\d+:\d\d, [\d,]+ samples, [\d,]+ frames? )"
        R"(lost(, [\d.]+ M samples/s)?(, [\d.]+ MiB)?(, [01~?]{16})? *$)");
    size_t shown = 0;
    for (const std::string& line : lines) {
        if (progress.match(QString::fromStdString(line)).hasMatch()) ++shown;
        EXPECT_LT(line.size(), 80u) << line;
    }
    EXPECT_GE(shown, 2u) << run.terminal;
    EXPECT_NE(lines.front(), lines[1]);
    EXPECT_TRUE(run.terminal.find("\rSaving: ") != std::string::npos ||
                run.terminal.find("Saving: 100%") != std::string::npos || shown == lines.size())
        << run.terminal;
    // The rate lines of a script's run give way to the status line; the summary stays.
    EXPECT_EQ(run.terminal.find("Throughput: "), std::string::npos) << run.terminal;
    EXPECT_NE(run.terminal.find("stopped: the time limit was reached"), std::string::npos);
    // The log on standard output is untouched by it.
    EXPECT_EQ(run.out.find('\r'), std::string::npos);
    EXPECT_NE(run.out.find("Time limit of 2s reached; stopping...\nStopping..."),
              std::string::npos);
}

TEST(ConsoleStatus, WithoutATerminalTheLinesAreAsBefore) {
    QTemporaryDir folder;
    QProcess process;
    process.start(QStringLiteral(DIGIREC_EXE),
                  {"--headless", "--simulate", "end=never,fifo=16000000", "--time", "1500ms",
                   folder.filePath("c.bin")});
    ASSERT_TRUE(process.waitForFinished(60'000));
    EXPECT_EQ(process.exitCode(), 0);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_FALSE(err.contains('\r')) << err.toStdString();
    EXPECT_TRUE(err.contains("Throughput: ")) << err.toStdString();
}

TEST(ConsoleStatus, QuietLeavesTheLogOffStandardOutputButNotTheSummary) {
    QTemporaryDir folder;
    QProcess process;
    process.start(QStringLiteral(DIGIREC_EXE), {"-q", "--headless", "--simulate", "end=never",
                                                "--samples", "100000", folder.filePath("c.bin")});
    ASSERT_TRUE(process.waitForFinished(60'000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(process.readAllStandardOutput(), QByteArray());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_TRUE(err.contains("digirec: 13 frames, 100,000 samples in ")) << err.toStdString();
}

struct QuietFailure {
    const char* name;
    QStringList arguments;  //!< After -q --headless --simulate end=100000
    int status;
    QStringList said;  //!< What standard error must say of why
};

void PrintTo(const QuietFailure& c, std::ostream* out) {
    *out << c.name;
}

class QuietFailureTest : public ::testing::TestWithParam<QuietFailure> {};

// With the log kept off standard output, the reason for a failed run still reaches the
// script, on standard error.
TEST_P(QuietFailureTest, SaysWhyOnStandardError) {
    QTemporaryDir folder;
    QProcess process;
    process.setWorkingDirectory(folder.path());
    process.start(
        QStringLiteral(DIGIREC_EXE),
        QStringList{"-q", "--headless", "--simulate", "end=100000"} + GetParam().arguments);
    ASSERT_TRUE(process.waitForFinished(60'000));
    EXPECT_EQ(process.exitCode(), GetParam().status);
    EXPECT_EQ(process.readAllStandardOutput(), QByteArray());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    for (const QString& line : GetParam().said)
        EXPECT_TRUE(err.contains(line)) << err.toStdString();
    EXPECT_FALSE(err.contains("the log on standard output says why")) << err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    ConsoleStatus, QuietFailureTest,
    ::testing::Values(
        // A folder that cannot be there even for root, who may make any other.
        QuietFailure{"NoSuchFolder",
                     {"/dev/null/x.bin"},
                     1,
                     {"digirec: Cannot open the capture file \"/dev/null/x.bin\": Not a "
                      "directory. The run is not started.\n"}},
        QuietFailure{"FullDisk",
                     {"/dev/full"},
                     1,
                     {"digirec: Writing the capture file \"/dev/full\" failed: No space left on "
                      "device."}},
        QuietFailure{"CaptureFolderUnderAFile",
                     {"--capture-dir", "/dev/null/captures"},
                     1,
                     {"digirec: Cannot start: ",
                      "digirec: the run did not start, and no capture file was made in "
                      "/dev/null/captures\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConsoleStatus, ACaptureNamedHelpIsRecordedAfterTheDoubleDash) {
    QTemporaryDir folder;
    QProcess process;
    process.setWorkingDirectory(folder.path());
    process.start(QStringLiteral(DIGIREC_EXE), {"-q", "--headless", "--simulate", "end=never",
                                                "--samples", "8192", "--", "help"});
    ASSERT_TRUE(process.waitForFinished(60'000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(QFile(QDir(folder.path()).filePath("help")).size(), 2 * 8192);
}

}  // namespace
