// digirec --headless as a user or a script runs it: on the simulated board, with no display.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

#include "RunLog.h"
#include "capture/FrameBuffer.h"
#include "support/Pipeline.h"

namespace {

//! A headless digirec in its own folder, on a machine without a display.
struct Headless : ::testing::Test {
    QTemporaryDir folder;
    const QString capture = folder.filePath("capture.bin");
    QProcess process;

    void Start(const QString& settings, const QString& path) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        environment.remove("QT_QPA_PLATFORM");
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(DIGIREC_EXE), {"--headless", "--simulate", settings, path});
        ASSERT_TRUE(process.waitForStarted());
    }
    int Finish() {
        EXPECT_TRUE(process.waitForFinished(120'000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return process.exitCode();
    }
    //! Standard output so far, line by line (reading it consumes it).
    QStringList out;
    QStringList ReadOut() {
        out += QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        return out;
    }
    QString Err() { return QString::fromUtf8(process.readAllStandardError()); }
    bool WaitForLine(const QString& line) {
        while (!ReadOut().contains(line)) {
            if (!process.waitForReadyRead(60'000)) return false;
        }
        return true;
    }
    //! The frames in the capture file, after checking the counter runs through it unbroken.
    size_t FramesInFile() {
        const std::vector<uint16_t> samples = ReadSamples(capture.toStdString());
        EXPECT_EQ(FirstCounterBreak(samples), samples.size()) << "the counter breaks";
        EXPECT_EQ(samples.size() % FramePoints, 0u);
        return samples.size() / FramePoints;
    }
};

TEST_F(Headless, RunsUntilTheBoardEndsItsTransmissionAndSavesEverything) {
    // One second at the simulated board's 8 MHz; a FIFO of two seconds, so that a machine
    // busy with other work does not overrun it and break the counter.
    Start("end=8000000,fifo=16000000", capture);
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(ReadOut(), StartLines("Clocks = 8000000 Hz") + QStringList{"Data transmission complete, stopping..."} +
                             kStopLines);
    const size_t frames = FramesInFile();
    EXPECT_GT(frames, 0u);  // how many depends on how well the machine kept up
    const QString all = QString::number(frames, 16).toUpper();
    const QString err = Err();
    EXPECT_TRUE(err.contains("Throughput: ")) << err.toStdString();
    EXPECT_TRUE(err.contains(all + "/" + all + "\n")) << err.toStdString();
}

TEST_F(Headless, TerminationSignalsStopTheRunAndSaveIt) {
    Start("end=never,fifo=16000000", capture);
    ASSERT_TRUE(WaitForLine("Started."));
    QThread::msleep(300);  // let some frames arrive
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);  // a second one changes nothing
    EXPECT_EQ(Finish(), 0);
    const QStringList lines = ReadOut();
    EXPECT_EQ(lines.mid(lines.indexOf("Stopping...")), kStopLines);
    EXPECT_GT(FramesInFile(), 0u);
}

TEST_F(Headless, ACaptureThatCannotBeSavedExitsWith1) {
    const QString path = folder.filePath("missing/capture.bin");
    Start("end=80000", path);
    EXPECT_EQ(Finish(), 1);
    EXPECT_TRUE(ReadOut().contains("Cannot create the capture file \"" + path +
                                   "\": No such file or directory. The capture was not saved."));
}

TEST_F(Headless, NoBoardExitsWith2) {
    Start("boards=0", capture);
    EXPECT_EQ(Finish(), 2);
    EXPECT_TRUE(Err().contains("digirec: no board present\n"));
    EXPECT_TRUE(ReadOut().isEmpty());
    EXPECT_FALSE(QFile::exists(capture));
}

TEST(Window, StartedWithoutACaptureFileSaysSoOnStandardError) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.setReadChannel(QProcess::StandardError);
    process.start(QStringLiteral(DIGIREC_EXE), {"--simulate", "boards=0"});
    ASSERT_TRUE(process.waitForStarted());
    QString err;
    while (!err.contains("Usage: ") && process.waitForReadyRead(30'000)) {
        err += QString::fromUtf8(process.readAllStandardError());
    }
    EXPECT_TRUE(err.contains("no CAPTURE_FILE given")) << err.toStdString();
    EXPECT_TRUE(err.contains("Usage: digirec [options] CAPTURE_FILE")) << err.toStdString();
    EXPECT_EQ(process.state(), QProcess::Running);  // the window opened all the same
    process.kill();
    process.waitForFinished();
}

}  // namespace
