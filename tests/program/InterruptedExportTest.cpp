// A termination request (Ctrl+C, kill, a closed terminal) while digirec export or inspect
// --png writes: the files under their temporary names go, and the program says why in one line.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>
#include <csignal>
#include <filesystem>

#include "program/TerminationRequests.h"

namespace {

struct InterruptedCase {
    const char* name;
    int signal;
    QStringList arguments;  //!< After the capture's path; "%1/" stands for the folder
    bool makesPart;         //!< A temporary file exists while it works
    const char* says;       //!< What its one line on standard error says
};

void PrintTo(const InterruptedCase& c, std::ostream* out) {
    *out << c.name;
}

bool HasPart(const QDir& folder) {
    for (const QString& name : folder.entryList(QDir::Files))
        if (name.contains(".part")) return true;
    return false;
}

class InterruptedExportTest : public ::testing::TestWithParam<InterruptedCase> {};

TEST_P(InterruptedExportTest, RemovesItsTemporaryFilesAndSaysSoInOneLine) {
    const InterruptedCase& c = GetParam();
    QTemporaryDir folder;
    // A capture far larger than can be written before the request comes, that takes no room:
    // 128 GiB of quiet lines, most of it a hole.
    const QString capture = folder.filePath("capture.bin");
    std::filesystem::resize_file(
        [&] {
            QFile made(capture);
            EXPECT_TRUE(made.open(QIODevice::WriteOnly));
            return capture.toStdString();
        }(),
        uintmax_t{128} << 30);
    ASSERT_EQ(::mkfifo(folder.filePath("pipe").toLocal8Bit().constData(), 0600), 0);
    QStringList arguments = {c.arguments.front(), capture, "--samplerate", "8000000"};
    for (qsizetype k = 1; k < c.arguments.size(); ++k)
        arguments << QString(c.arguments[k]).replace("%1/", folder.path() + "/");

    QProcess process;
    process.start(QStringLiteral(DIGIREC_EXE), arguments);
    ASSERT_TRUE(process.waitForStarted());
    const QDir dir(folder.path());
    QElapsedTimer waited;
    waited.start();
    while (!HearsRequests(process.processId()) || (c.makesPart && !HasPart(dir))) {
        ASSERT_LT(waited.elapsed(), 30'000) << "it never got to work";
        ASSERT_EQ(process.state(), QProcess::Running) << process.readAllStandardError().data();
        QThread::msleep(10);
    }
    // Where no file shows the work has begun, time enough to be well into it.
    if (!c.makesPart) QThread::msleep(200);
    ::kill(static_cast<pid_t>(process.processId()), c.signal);
    ASSERT_TRUE(process.waitForFinished(30'000)) << "the request went unheard";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "ended by the signal itself";
    EXPECT_EQ(process.exitCode(), 1);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    EXPECT_TRUE(err.endsWith('\n')) << err.toStdString();
    EXPECT_TRUE(err.startsWith("digirec " + arguments.front() + ": ")) << err.toStdString();
    EXPECT_TRUE(err.contains(QString::fromUtf8(c.says))) << err.toStdString();
    EXPECT_EQ(dir.entryList(QDir::Files | QDir::System).join(' '), "capture.bin pipe")
        << "a file written, or left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Program, InterruptedExportTest,
    ::testing::Values(InterruptedCase{"VcdInterrupted",
                                      SIGINT,
                                      {"export", "--vcd", "%1/out.vcd"},
                                      true,
                                      "out.vcd: not written: stopped by a termination request"},
                      InterruptedCase{"SessionTerminated",
                                      SIGTERM,
                                      {"export", "--sr", "%1/out.sr"},
                                      true,
                                      "out.sr: not written: stopped by a termination request"},
                      InterruptedCase{"VcdAndSessionTerminalClosed",
                                      SIGHUP,
                                      {"export", "--vcd", "%1/out.vcd", "--sr", "%1/out.sr"},
                                      true,
                                      "out.vcd: not written: stopped by a termination request"},
                      InterruptedCase{"PictureInterrupted",
                                      SIGINT,
                                      {"inspect", "--png", "%1/out.png"},
                                      false,
                                      "out.png: not written: stopped by a termination request"},
                      // A pipe that nobody reads: opening it never returns, so the request cannot
                      // be heard between blocks; it ends the export all the same.
                      InterruptedCase{
                          "PipeNobodyReadsInterrupted",
                          SIGINT,
                          {"export", "--vcd", "%1/pipe"},
                          false,
                          "ended by a termination request: a read or write did not return"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
