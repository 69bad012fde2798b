// digirec --headless as a user or a script runs it: on the simulated board, with no display.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cstring>

#include "capture/FrameBuffer.h"
#include "description/GroupedDigits.h"
#include "program/HeadlessRun.h"
#include "support/Pipeline.h"
#include "support/RunLog.h"

//! Lets gtest print line lists in failure messages.
inline void PrintTo(const QStringList& lines, std::ostream* out) {
    *out << '{';
    for (const QString& line : lines) *out << " \"" << line.toStdString() << '"';
    *out << " }";
}

namespace {

QStringList Lines(const std::vector<std::string>& lines) {
    QStringList result;
    for (const std::string& line : lines) result << QString::fromStdString(line);
    return result;
}

const QStringList kStop = Lines(kStopLines);

struct Headless : HeadlessRun, ::testing::Test {};

TEST_F(Headless, RunsUntilTheBoardEndsItsTransmissionAndSavesEverything) {
    // One second at the simulated board's 8 MHz; a FIFO of two seconds, so that a machine
    // busy with other work does not overrun it and break the counter.
    Start("end=8000000,fifo=16000000", capture);
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(ReadOut(), Lines(StartLines("Clocks = 8000000 Hz")) +
                             QStringList{"Data transmission complete, stopping..."} + kStop);
    const size_t frames = FramesInFile();
    EXPECT_GT(frames, 0u);  // how many depends on how well the machine kept up
    const QString all = QString::number(frames, 16).toUpper();
    const QString err = Err();
    EXPECT_TRUE(err.contains("Throughput: ")) << err.toStdString();
    EXPECT_TRUE(err.contains(all + "/" + all + "\n")) << err.toStdString();
    // Nothing but digirec's own report lines and its closing summary: no toolkit is loaded to
    // add its own.
    EXPECT_TRUE(err.contains(
        QString("digirec: %1 frames, ").arg(QString::fromStdString(GroupedDigits(frames)))))
        << err.toStdString();
    EXPECT_TRUE(
        err.contains("digirec: no frame lost; stopped: the board signalled the end of the "
                     "transmission (input bit 0); sidecar " +
                     capture + ".json\n"))
        << err.toStdString();
    const QRegularExpression ours(
        R"(^(Throughput: [0-9 ]+ T/s|[0-9A-F]+/[0-9A-F]+|digirec: [0-9,]+ frames, .*|digirec: no frame lost; .*)$)");
    for (const QString& line : err.split('\n', Qt::SkipEmptyParts)) {
        EXPECT_TRUE(ours.match(line).hasMatch()) << line.toStdString();
    }
}

TEST_F(Headless, WithoutADisplayTheProgramSaysSoAndRunsWithoutAWindow) {
    Start("end=800000", capture, false);
    EXPECT_EQ(Finish(), 0);
    EXPECT_TRUE(
        Err().startsWith("digirec: no display could be opened; running without a window\n"));
    EXPECT_EQ(ReadOut().last(), "Stopped.");
    EXPECT_GT(FramesInFile(), 0u);
}

class TerminationSignalTest : public Headless, public ::testing::WithParamInterface<int> {};

TEST_P(TerminationSignalTest, StopsTheRunAndSavesIt) {
    Start("end=never,fifo=16000000", capture);
    ASSERT_TRUE(WaitForLine("Started."));
    QThread::msleep(300);  // let some frames arrive
    ::kill(static_cast<pid_t>(process.processId()), GetParam());
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);  // a second one changes nothing
    EXPECT_EQ(Finish(), 0);
    const QStringList lines = ReadOut();
    EXPECT_EQ(lines.mid(lines.indexOf("Stopping...")), kStop);
    EXPECT_GT(FramesInFile(), 0u);
}

// SIGHUP: the terminal was closed, or the remote session dropped.
INSTANTIATE_TEST_SUITE_P(Headless, TerminationSignalTest,
                         ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST_F(Headless, AReaderOfItsOutputThatGoesAwayCostsNothing) {
    // digirec ... | head -1: both pipes close after the first line, while the run goes on.
    const QString pipeline =
        QStringLiteral(R"("$@" 2>&1 | head -1 >/dev/null; exit "${PIPESTATUS[0]}")");
    process.setProgram(QStringLiteral("bash"));
    process.setArguments({"-c", pipeline, "bash", QStringLiteral(DIGIREC_EXE), "--headless",
                          "--simulate", "end=8000000,fifo=16000000", capture});
    process.start();
    ASSERT_TRUE(process.waitForStarted());
    EXPECT_EQ(Finish(), 0);
    EXPECT_GT(FramesInFile(), 0u);
}

struct OpenFailureCase {
    const char* name;
    const char* path;  //!< Relative to the test's folder
    const char* reason;
    bool heldByAnotherRun;
};

void PrintTo(const OpenFailureCase& c, std::ostream* out) {
    *out << c.name;
}

class OpenFailureTest : public Headless, public ::testing::WithParamInterface<OpenFailureCase> {};

TEST_P(OpenFailureTest, EndsTheProgramWith1BeforeAnyFrameIsRead) {
    const OpenFailureCase& c = GetParam();
    const QString path = folder.filePath(c.path);
    HeadlessRun other;  // a run that holds the file all the while
    if (c.heldByAnotherRun) {
        other.Start("end=never,fifo=16000000", path);
        ASSERT_TRUE(other.WaitForLine("Started."));
    }
    Start("unpaced,end=400000000", path);
    EXPECT_EQ(Finish(), 1);
    EXPECT_EQ(ReadOut(),
              QStringList({"Starting...", "Cannot open the capture file \"" + path +
                                              "\": " + c.reason + ". The run is not started."}));
    // A caller that keeps only standard error still learns that this run saved nothing, and
    // that a file there (the other run's) is none of its doing, or that there is none.
    EXPECT_EQ(Err(), "digirec: the run did not start, and " + path +
                         (c.heldByAnotherRun ? " is as it was" : " was not created") +
                         "; the log on standard output says why\n");
    if (c.heldByAnotherRun) {
        // The run that holds it goes on untouched, and saves its own capture whole.
        ::kill(static_cast<pid_t>(other.process.processId()), SIGTERM);
        EXPECT_EQ(other.Finish(), 0);
        other.capture = path;
        EXPECT_GT(other.FramesInFile(), 0u);
    } else {
        EXPECT_FALSE(QFile::exists(path));
    }
}

INSTANTIATE_TEST_SUITE_P(Headless, OpenFailureTest,
                         ::testing::Values(OpenFailureCase{"FolderMissing", "missing/capture.bin",
                                                           "No such file or directory", false},
                                           OpenFailureCase{"InUse", "capture.bin",
                                                           "in use by another digirec run", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SilentBoardCase {
    const char* name;
    const char* settings;
    uint32_t lastError;
    size_t frames;  //!< Frames read before the board fell silent
    bool gone;      //!< The board is gone: the stop's own device calls fail too
};

void PrintTo(const SilentBoardCase& c, std::ostream* out) {
    *out << c.name;
}

class SilentBoardTest : public Headless, public ::testing::WithParamInterface<SilentBoardCase> {};

TEST_P(SilentBoardTest, EndsTheRunWithItsReasonAndStatus3) {
    const SilentBoardCase& c = GetParam();
    QElapsedTimer lasted;
    lasted.start();
    Start(c.settings, capture);
    EXPECT_EQ(Finish(), 3) << "saved, but frames were lost";
    const qint64 seconds = lasted.elapsed() / 1000 + 1;
    const QStringList lines = ReadOut();
    // The time as measured, to a tenth: a second and a little more on a loaded machine.
    const QRegularExpression reason(
        QString("^No frame could be read for 1(\\.\\d)? s \\(last error #%1\\); stopping\\.\\.\\.$")
            .arg(c.lastError));
    EXPECT_EQ(lines.filter(reason).size(), 1) << lines.join('\n').toStdString();
    QStringList stop = lines.mid(lines.indexOf("Stopping..."));
    const QString gone = QString(" failed with error #%1.").arg(c.lastError);
    const QStringList calls = {"DIO_StreamSetClocks" + gone, "DIO_StreamClose" + gone,
                               "DIO_Write1" + gone};
    for (const QString& call : calls) {
        EXPECT_EQ(stop.removeAll(call), c.gone ? 1 : 0) << call.toStdString();
    }
    EXPECT_EQ(stop, kStop);
    EXPECT_EQ(FramesInFile(), c.frames);
    // Up to hundreds of thousands of failed reads, told in a few lines: ten a second at most,
    // however long a loaded machine takes over the run.
    const QStringList err = Err().split('\n');
    EXPECT_LE(err.filter(QRegularExpression("^Error #")).size(), 10 * seconds) << seconds << " s";
    EXPECT_FALSE(err.filter(QRegularExpression("^\\(\\d+ more frame errors\\)$")).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Headless, SilentBoardTest,
    ::testing::Values(SilentBoardCase{"Unplugged", "unpaced,end=4000000,vanish-after=50", 1167, 50,
                                      true},
                      SilentBoardCase{"EveryReadFails", "fail-every=1", 31, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Headless, NoBoardExitsWith2) {
    Start("boards=0", capture);
    EXPECT_EQ(Finish(), 2);
    EXPECT_TRUE(Err().contains("digirec: no board present\n"));
    EXPECT_TRUE(ReadOut().isEmpty());
    EXPECT_FALSE(QFile::exists(capture));
}

TEST(Window, StartedWithoutACapturePathRecordsIntoTheDocumentsFolder) {
    // A double-click, or a shortcut without arguments: the capture goes where --capture-dir
    // alone puts it, never nowhere.
    QTemporaryDir home;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", home.path());
    environment.remove("XDG_CONFIG_HOME");
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(DIGIREC_EXE), {"--simulate", "end=400000"});
    ASSERT_TRUE(process.waitForStarted());
    // The sidecar follows the capture once that is written.
    const QDir folder(home.filePath("Documents/digirec"));
    QElapsedTimer clock;
    clock.start();
    while (folder.entryList({"digirec_*.bin.json"}, QDir::Files).isEmpty() &&
           clock.elapsed() < 60'000) {
        QThread::msleep(20);
    }
    process.terminate();  // as the window's close: the run has ended, so it just closes
    ASSERT_TRUE(process.waitForFinished(30'000));
    EXPECT_EQ(process.exitCode(), 0);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_FALSE(err.contains("no CAPTURE_FILE given")) << err.toStdString();
    const QStringList captures = folder.entryList({"digirec_*.bin"}, QDir::Files);
    ASSERT_EQ(captures.size(), 1) << captures.join(' ').toStdString();
    EXPECT_GT(QFileInfo(folder.filePath(captures[0])).size(), 0);
}

}  // namespace
