#pragma once

// A digirec process as a user or a script runs it, for the program's tests.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include "capture/FrameBuffer.h"
#include "support/Pipeline.h"

//! A headless digirec in its own folder, on a machine without a display.
struct HeadlessRun {
    QTemporaryDir folder;
    QString capture = folder.filePath("capture.bin");
    QProcess process;

    //! On a server: no display, and a window toolkit setting that could not work. A run
    //! without a window must not care.
    void Start(const QString& settings, const QString& path, bool headless = true,
               const QStringList& options = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        environment.insert("QT_QPA_PLATFORM", "nonsense");
        if (!headless) environment.remove("QT_QPA_PLATFORM");
        process.setProcessEnvironment(environment);
        QStringList arguments = options + QStringList{"--simulate", settings, path};
        if (headless) arguments.prepend("--headless");
        process.start(QStringLiteral(DIGIREC_EXE), arguments);
        ASSERT_TRUE(process.waitForStarted());
    }
    //! The window, drawn off screen, with a run on the simulated board.
    void StartWindow(const QString& settings, const QString& path) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(DIGIREC_EXE), {"--simulate", settings, path});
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

