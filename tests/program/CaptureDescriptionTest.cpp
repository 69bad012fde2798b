// What a run says about its capture: the sidecar beside it, written by each face, checked
// against the file the run left; digirec verify on it; the streaming mode's files alike.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <csignal>
#include <cstring>

#include <sys/stat.h>

#include "capture/StreamedFrames.h"
#include "description/GroupedDigits.h"
#include "description/Sidecar.h"
#include "description/SummaryBuilder.h"
#include "description/SummaryFile.h"
#include "description/Xxh3Checksum.h"
#include "program/HeadlessRun.h"

namespace {

//! The whole file's checksum, read back here only to check the one the run took as it wrote.
std::string ChecksumOf(const std::vector<uint16_t>& samples) {
    Xxh3Checksum checksum;
    checksum.Update(samples.data(), samples.size() * 2);
    return checksum.Hex();
}

//! digirec verify --counter on path: its exit status, its lines in out.
int RunVerify(const QString& path, QString* out = nullptr) {
    QProcess verify;
    verify.start(QStringLiteral(DIGIREC_EXE), {"verify", "--counter", path});
    EXPECT_TRUE(verify.waitForFinished(120'000));
    if (out != nullptr) *out = QString::fromUtf8(verify.readAllStandardOutput());
    return verify.exitCode();
}

struct DescribedRunCase {
    const char* name;
    const char* settings;
    QStringList options;
    int status;
    StopReason stopReason;
    bool framesFail;
    double clockHz;
    bool streamed;
};

void PrintTo(const DescribedRunCase& c, std::ostream* out) {
    *out << c.name;
}

struct DescribedRunTest : HeadlessRun, ::testing::TestWithParam<DescribedRunCase> {};

TEST_P(DescribedRunTest, LeavesASidecarThatTellsTheFileAsItIs) {
    const DescribedRunCase& c = GetParam();
    Start(c.settings, capture, true, c.options);
    EXPECT_EQ(Finish(), c.status) << Err().toStdString();
    const Sidecar::ReadResult sidecar = Sidecar::Read(capture.toStdString() + ".json");
    ASSERT_EQ(sidecar.status, Sidecar::ReadResult::Status::Read) << sidecar.problem;
    const RunRecord& r = sidecar.record;
    const std::vector<uint16_t> samples = ReadSamples(capture.toStdString());

    EXPECT_EQ(r.captureFile, "capture.bin");
    EXPECT_EQ(r.bytesInFile, samples.size() * 2);
    EXPECT_EQ(r.samplesInFile, samples.size());
    EXPECT_EQ(r.checksum, ChecksumOf(samples));
    EXPECT_EQ(r.framesWritten * FramePoints, samples.size());
    EXPECT_EQ(r.stopReason, c.stopReason);
    EXPECT_EQ(r.framesFailed > 0, c.framesFail);
    EXPECT_EQ(r.failedFrames.size(), std::min<uint64_t>(r.framesFailed, RunRecord::NotesKept));
    EXPECT_EQ(r.sampleClockHz, c.clockHz);
    EXPECT_EQ(r.streamed, c.streamed);
    EXPECT_TRUE(r.simulated);
    EXPECT_EQ(r.simulationSettings, c.settings);
    EXPECT_EQ(r.boardName, "Simulated DIO board");
    EXPECT_GT(r.durationSeconds, 0.0);
    // The board loses a failed frame's samples: at its gap the counter jumps by exactly a
    // frame, as the sidecar places it.
    for (const FrameNote& note : r.failedFrames) {
        if (note.atSample == 0 || note.atSample >= samples.size()) continue;
        EXPECT_EQ(static_cast<uint16_t>(samples[note.atSample] - samples[note.atSample - 1]),
                  static_cast<uint16_t>(FramePoints + 1))
            << "at sample " << note.atSample;
    }
    QString said;
    EXPECT_EQ(RunVerify(capture, &said), 0) << said.toStdString();

    // Beside a streamed capture the summary, made as the file was written: what one made from
    // the file holds, with the gaps the sidecar lists. One held in memory gets none at its
    // save (its first inspect makes it).
    if (!c.streamed) {
        EXPECT_FALSE(QFile::exists(capture + ".summary"));
        return;
    }
    const SummaryFile::ReadResult summary = SummaryFile::Read(capture.toStdString() + ".summary");
    ASSERT_EQ(summary.status, SummaryFile::ReadResult::Status::Read) << summary.problem;
    SummaryBuilder builder;
    builder.Update(samples.data(), samples.size());
    SampleSummary expected = builder.Finish();
    expected.checksum = summary.summary.checksum;
    expected.failedFrames = r.framesFailed;
    expected.failedList = r.failedFrames;
    expected.samplesPerFrame = r.samplesPerFrame;
    EXPECT_EQ(Xxh3Checksum::Hex(summary.summary.checksum), r.checksum);
    EXPECT_TRUE(summary.summary == expected);
}

INSTANTIATE_TEST_SUITE_P(Sidecar, DescribedRunTest,
                         ::testing::Values(DescribedRunCase{"Clean",
                                                            "end=800000,fifo=16000000",
                                                            {},
                                                            0,
                                                            StopReason::CompletionBit,
                                                            false,
                                                            8e6,
                                                            false},
                                           // The failed frames' gaps are listed, so the counter
                                           // check passes across them.
                                           DescribedRunCase{"FailedFrames",
                                                            "end=800000,fail-every=7,fifo=16000000",
                                                            {},
                                                            3,
                                                            StopReason::CompletionBit,
                                                            true,
                                                            8e6,
                                                            false},
                                           DescribedRunCase{"BoardVanished",
                                                            "unpaced,end=4000000,vanish-after=50",
                                                            {},
                                                            3,
                                                            StopReason::BoardSilent,
                                                            true,
                                                            8e6,
                                                            false},
                                           DescribedRunCase{"ExternalClock",
                                                            "external,end=800000,fifo=16000000",
                                                            {},
                                                            0,
                                                            StopReason::CompletionBit,
                                                            false,
                                                            0.0,
                                                            false},
                                           DescribedRunCase{"FrameLimit",
                                                            "unpaced,end=never",
                                                            {"--frame-limit", "300"},
                                                            0,
                                                            StopReason::FrameLimit,
                                                            false,
                                                            8e6,
                                                            false},
                                           DescribedRunCase{"Streamed",
                                                            "unpaced,end=40000000,fail-every=100",
                                                            {"--stream"},
                                                            3,
                                                            StopReason::CompletionBit,
                                                            true,
                                                            8e6,
                                                            true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CaptureDescription : HeadlessRun, ::testing::Test {};

TEST_F(CaptureDescription, NoSidecarAsksForNoneAndTakesAnEarlierCapturesAway) {
    const QString sidecar = capture + ".json";
    QFile stale(sidecar);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("{}");
    stale.close();
    QFile staleSummary(capture + ".summary");
    ASSERT_TRUE(staleSummary.open(QIODevice::WriteOnly));
    staleSummary.close();
    Start("end=800000,fifo=16000000", capture, true, {"--no-sidecar"});
    EXPECT_EQ(Finish(), 0);
    EXPECT_FALSE(QFile::exists(sidecar)) << "a sidecar of an earlier capture would now lie";
    EXPECT_FALSE(QFile::exists(capture + ".summary")) << "nor would its summary be this one's";
    EXPECT_GT(FramesInFile(), 0u);
    EXPECT_TRUE(Err().contains("; no sidecar\n"));
}

TEST_F(CaptureDescription, ASidecarThatCannotBeWrittenIsSaidAndTheRunCountsAsSaved) {
    // A folder in the sidecar's place: the capture can be written, its sidecar cannot.
    ASSERT_TRUE(QDir(folder.path()).mkdir("capture.bin.json"));
    Start("end=800000,fifo=16000000", capture);
    EXPECT_EQ(Finish(), 0);
    EXPECT_TRUE(Err().contains("digirec: Cannot write the sidecar \"" + capture + ".json\": "));
    EXPECT_GT(FramesInFile(), 0u);
}

struct StaleSidecarCase {
    const char* name;
    QStringList options;
};

void PrintTo(const StaleSidecarCase& c, std::ostream* out) {
    *out << c.name;
}

struct StaleSidecarTest : HeadlessRun, ::testing::TestWithParam<StaleSidecarCase> {};

// An earlier capture's sidecar that the run can neither replace nor remove (a folder the user
// may not write to; here a folder in its place, which no removal of a file takes away) would
// be taken to describe the new capture: the run says so, by name, in the log and on standard
// error, whether it wrote a sidecar, was asked for none, or emptied the file as it started.
TEST_P(StaleSidecarTest, IsSaidByNameWhenItCannotBeRemoved) {
    ASSERT_TRUE(QDir(folder.path()).mkdir("capture.bin.json"));
    Start("end=800000,fifo=16000000", capture, true, GetParam().options);
    EXPECT_EQ(Finish(), 0);
    const QString said =
        "Cannot remove the sidecar \"" + capture + ".json\" of an earlier capture: ";
    EXPECT_FALSE(ReadOut().filter(said).isEmpty());
    EXPECT_TRUE(Err().contains("digirec: " + said));
}

INSTANTIATE_TEST_SUITE_P(CaptureDescription, StaleSidecarTest,
                         ::testing::Values(StaleSidecarCase{"Saved", {}},
                                           StaleSidecarCase{"NoSidecar", {"--no-sidecar"}},
                                           StaleSidecarCase{"Streamed", {"--stream"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CaptureDescription, ACapturePathThatIsNoFileGetsNoSidecar) {
    // A pipe here, /dev/null or /dev/full elsewhere: there is no file to describe, and their
    // folder is no place for a sidecar.
    const QString pipe = folder.filePath("capture.pipe");
    ASSERT_EQ(::mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    Start("unpaced,end=never", pipe, true, {"--frame-limit", "20"});
    QFile reader(pipe);
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    qint64 received = 0;
    for (QByteArray block; !(block = reader.read(1 << 20)).isEmpty();) received += block.size();
    EXPECT_EQ(Finish(), 0);
    EXPECT_GT(received, 0);
    EXPECT_FALSE(QFile::exists(pipe + ".json"));
    EXPECT_TRUE(Err().contains("; no sidecar\n"));
}

TEST_F(CaptureDescription, TheWindowLeavesASidecarToo) {
    StartWindow("end=800000,fifo=16000000", capture);
    const QString sidecar = capture + ".json";
    for (int i = 0; i < 600 && !QFile::exists(sidecar); ++i) QThread::msleep(100);
    process.kill();
    process.waitForFinished();
    EXPECT_EQ(RunVerify(capture), 0);
}

struct WindowTerminationTest : HeadlessRun, ::testing::TestWithParam<int> {};

// Ctrl+C in the terminal that started the window, the terminal closed, a remote session
// dropped: the run is saved as when the window is closed and Yes answered, and it closes.
TEST_P(WindowTerminationTest, SavesTheRunAndClosesTheWindow) {
    StartWindow("end=never,fifo=16000000", capture);
    // The run opens its file as it starts; frames arrive soon after.
    for (int i = 0; i < 600 && !QFile::exists(capture); ++i) QThread::msleep(100);
    QThread::msleep(300);
    ::kill(static_cast<pid_t>(process.processId()), GetParam());
    EXPECT_EQ(Finish(), 0);
    const Sidecar::ReadResult sidecar = Sidecar::Read(capture.toStdString() + ".json");
    ASSERT_EQ(sidecar.status, Sidecar::ReadResult::Status::Read) << sidecar.problem;
    EXPECT_EQ(sidecar.record.stopReason, StopReason::Signal);
    EXPECT_GT(FramesInFile(), 0u);
    EXPECT_EQ(RunVerify(capture), 0);
}

INSTANTIATE_TEST_SUITE_P(Window, WindowTerminationTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST_F(CaptureDescription, AStreamedRunStopsWhenTheDiskCannotKeepUpAndKeepsEveryFrameRead) {
    // A pipe read more slowly than the board's 16 MB/s stands for a slow disk; once digirec
    // has said so, it is read at full speed so that the stop can write what it holds.
    const QString pipe = folder.filePath("slow.pipe");
    ASSERT_EQ(::mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    Start("end=never", pipe, true, {"--stream", "--no-sidecar"});
    QFile reader(pipe);
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    const QString said = "The disk cannot keep up with the board";
    QByteArray received;
    bool told = false;
    for (;;) {
        const QByteArray block = reader.read(told ? 1 << 20 : 1 << 16);
        if (block.isEmpty()) break;
        received += block;
        if (!told) {
            process.waitForReadyRead(0);
            told = ReadOut().filter(said).size() == 1;
            QThread::msleep(10);
        }
    }
    EXPECT_EQ(Finish(), 3);
    EXPECT_EQ(ReadOut().filter(said).size(), 1);
    // Every frame held when the disk fell behind reached the file, whole; the board lost
    // samples to its full FIFO, so the counter breaks somewhere.
    std::vector<uint16_t> samples(static_cast<size_t>(received.size()) / 2);
    std::memcpy(samples.data(), received.constData(), samples.size() * 2);
    EXPECT_EQ(samples.size() % FramePoints, 0u);
    EXPECT_GE(samples.size(), StreamedFrames::PendingBound * FramePoints);
    EXPECT_NE(FirstCounterBreak(samples), samples.size()) << "the board never had to wait";
}

//! A small file system of its own, for a disk that fills up; unmounted at the end.
struct SmallDisk {
    QString path;
    bool mounted = false;
    explicit SmallDisk(const QString& at) : path(at) {
        QDir().mkpath(path);
        mounted =
            QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=4100k", "tmpfs", path}) == 0;
    }
    ~SmallDisk() {
        if (mounted) QProcess::execute("umount", {path});
    }
};

TEST_F(CaptureDescription, AStreamedRunOnAFullDiskStopsWithTheReasonAndEndsOnAWholeFrame) {
    const SmallDisk disk(folder.filePath("small"));
    if (!disk.mounted) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): skipped";
    const QString path = disk.path + "/capture.bin";
    Start("unpaced,end=never", path, true, {"--stream"});
    EXPECT_EQ(Finish(), 3);
    const QStringList lines = ReadOut();
    EXPECT_EQ(lines
                  .filter(QRegularExpression("^Writing the capture file .* failed: No space left "
                                             "on device. It holds the frames written until "
                                             "then; stopping...$"))
                  .size(),
              1)
        << lines.join('\n').toStdString();
    const std::vector<uint16_t> samples = ReadSamples(path.toStdString());
    EXPECT_GT(samples.size(), 0u);
    EXPECT_EQ(samples.size() % FramePoints, 0u) << "the file ends inside a frame";
    EXPECT_EQ(FirstCounterBreak(samples), samples.size());
    // Every frame read and not written is a loss, and the summary counts them all, as the
    // sidecar does.
    const Sidecar::ReadResult sidecar = Sidecar::Read(path.toStdString() + ".json");
    ASSERT_EQ(sidecar.status, Sidecar::ReadResult::Status::Read) << sidecar.problem;
    const uint64_t read = sidecar.record.framesRead;
    const uint64_t written = sidecar.record.framesWritten;
    EXPECT_EQ(written, samples.size() / FramePoints);
    ASSERT_GT(read, written);
    const QString err = Err();
    EXPECT_TRUE(err.contains(QString("frames lost: %1 read but not written")
                                 .arg(QString::fromStdString(GroupedDigits(read - written)))))
        << err.toStdString();
}

}  // namespace
