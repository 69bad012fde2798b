// A run in segments as a user makes it: the series of files, each with its sidecar, the run's
// index, the log's line for each segment closed, the disk-space stop, and what a crash leaves.

#include <gtest/gtest.h>

#include <QFile>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>

#include "description/GroupedDigits.h"
#include "description/RunIndexFile.h"
#include "description/Sidecar.h"
#include "description/Xxh3Checksum.h"
#include "program/HeadlessRun.h"

namespace {

std::string Bytes(const std::string& path, uint64_t most = UINT64_MAX) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.size() > most) bytes.resize(most);
    return bytes;
}

std::string ChecksumOf(const std::string& bytes) {
    Xxh3Checksum checksum;
    checksum.Update(bytes.data(), bytes.size());
    return checksum.Hex();
}

struct SplitRunCase {
    const char* name;
    const char* settings;
    QStringList options;
    StopReason stopReason;
    std::vector<uint64_t> segments;  //!< Samples in each
};

void PrintTo(const SplitRunCase& c, std::ostream* out) {
    *out << c.name;
}

struct SplitRunTest : HeadlessRun, ::testing::TestWithParam<SplitRunCase> {
    std::string Segment(uint32_t index) const {
        return RunIndexFile::SegmentPath(capture.toStdString(), index);
    }
};

TEST_P(SplitRunTest, WritesTheSeriesItsIndexAndALineForEachSegmentClosed) {
    const SplitRunCase& c = GetParam();
    Start(c.settings, capture, true, c.options);
    EXPECT_EQ(Finish(), 0) << Err().toStdString();
    EXPECT_FALSE(QFile::exists(capture)) << "a run in segments writes no file at its path";

    const RunIndexFile::ReadResult read = RunIndexFile::Read(capture.toStdString() + ".json");
    ASSERT_EQ(read.status, RunIndexFile::ReadResult::Status::Read) << read.problem;
    const RunIndex& index = read.index;
    EXPECT_TRUE(index.ended);
    EXPECT_EQ(index.run.stopReason, c.stopReason);
    ASSERT_EQ(index.segments.size(), c.segments.size());
    std::vector<uint16_t> whole;
    const QStringList lines = ReadOut();
    for (uint32_t k = 1; k <= c.segments.size(); ++k) {
        SCOPED_TRACE("segment " + std::to_string(k));
        const std::vector<uint16_t> samples = ReadSamples(Segment(k));
        EXPECT_EQ(samples.size(), c.segments[k - 1]);
        whole.insert(whole.end(), samples.begin(), samples.end());
        const Sidecar::ReadResult sidecar = Sidecar::Read(Segment(k) + ".json");
        ASSERT_EQ(sidecar.status, Sidecar::ReadResult::Status::Read) << sidecar.problem;
        EXPECT_EQ(sidecar.record.checksum, ChecksumOf(Bytes(Segment(k))));
        EXPECT_EQ(index.segments[k - 1].state, SegmentEntry::State::Closed);
        // The last one too, closed by the stop: said before the run's last line.
        const QString line = QString("Closed segment capture.%1.bin: %2 samples.")
                                 .arg(k, 6, 10, QChar('0'))
                                 .arg(QString::fromStdString(GroupedDigits(samples.size())));
        EXPECT_LT(lines.indexOf(line), lines.indexOf("Stopped.")) << line.toStdString() << "\n"
                                                                  << lines.join('\n').toStdString();
        EXPECT_NE(lines.indexOf(line), -1) << line.toStdString();
    }
    const std::string summary = QString("%1 segments, %2 to capture.%3.bin")
                                    .arg(c.segments.size())
                                    .arg(QString::fromStdString(Segment(1)))
                                    .arg(c.segments.size(), 6, 10, QChar('0'))
                                    .toStdString();
    const std::string err = Err().toStdString();
    EXPECT_NE(err.find(summary), std::string::npos) << err;
    EXPECT_EQ(FirstCounterBreak(whole), whole.size()) << "the counter breaks across segments";
    EXPECT_EQ(index.run.samplesInFile, whole.size());
}

INSTANTIATE_TEST_SUITE_P(
    Segments, SplitRunTest,
    ::testing::Values(
        // 128 KiB: 8 frames a segment; the last holds the rest, its last frame cut at the limit.
        SplitRunCase{"BySize",
                     "unpaced,end=never",
                     {"--split", "128KiB", "--samples", "300000"},
                     StopReason::SampleLimit,
                     {65536, 65536, 65536, 65536, 37856}},
        // A second at 81,920 Hz is 10 frames; three seconds make three segments, none empty.
        SplitRunCase{"ByTimeAtTheBoardsClock",
                     "clock=81920,end=never",
                     {"--split", "1s", "--time", "3s"},
                     StopReason::TimeLimit,
                     {81920, 81920, 81920}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SplitRunKeep, SegmentsLetGoByTheStopAreSaidLikeThoseLetGoBefore) {
    HeadlessRun run;
    // Five segments of 8 frames; the stop closes the fifth, which lets the third go.
    run.Start("unpaced,end=never", run.capture, true,
              {"--split", "128KiB", "--keep", "2", "--samples", "300000"});
    EXPECT_EQ(run.Finish(), 0) << run.Err().toStdString();
    const QStringList lines = run.ReadOut();
    for (const char* file : {"capture.000001.bin", "capture.000002.bin", "capture.000003.bin"}) {
        const QString line = QString("Removed segment %1 to keep the newest 2.").arg(file);
        EXPECT_NE(lines.indexOf(line), -1) << line.toStdString() << "\n"
                                           << lines.join('\n').toStdString();
        EXPECT_LT(lines.indexOf(line), lines.indexOf("Stopped.")) << line.toStdString();
    }
    const QString err = run.Err();
    EXPECT_TRUE(err.contains(
        QString("5 segments, %1 to capture.000005.bin (3 let go)")
            .arg(QString::fromStdString(RunIndexFile::SegmentPath(run.capture.toStdString(), 1)))))
        << err.toStdString();
}

TEST(SplitRunDisk, ADiskBelowTheMarkStopsTheRunCleanlyWithTheReason) {
    HeadlessRun run;
    // More free space asked for than any disk here has: the first look stops the run.
    run.Start("end=never", run.capture, true, {"--split", "1MiB", "--keep-free", "1000000GiB"});
    EXPECT_EQ(run.Finish(), 0) << run.Err().toStdString();
    const QStringList lines = run.ReadOut();
    EXPECT_TRUE(
        lines.contains("The disk is down to the 1000000.0 GiB of free space the run "
                       "leaves; stopping..."))
        << lines.join('\n').toStdString();
    const RunIndexFile::ReadResult read = RunIndexFile::Read(run.capture.toStdString() + ".json");
    ASSERT_EQ(read.status, RunIndexFile::ReadResult::Status::Read) << read.problem;
    EXPECT_EQ(read.index.run.stopReason, StopReason::DiskSpace);
    EXPECT_TRUE(read.index.ended);
}

#ifndef _WIN32
TEST(SplitRunCrash, AfterSigkillClosedSegmentsMatchTheirSidecarsAndTheOpenOneHoldsWhatItsSays) {
    HeadlessRun run;
    run.Start("unpaced,end=never", run.capture, true, {"--split", "1MiB", "--sync", "0.02"});
    ASSERT_TRUE(run.WaitForLine("Closed segment capture.000003.bin: 524,288 samples."));
    ::kill(static_cast<pid_t>(run.process.processId()), SIGKILL);
    run.process.waitForFinished(60'000);

    const std::string capture = run.capture.toStdString();
    const RunIndexFile::ReadResult read = RunIndexFile::Read(capture + ".json");
    ASSERT_EQ(read.status, RunIndexFile::ReadResult::Status::Read) << read.problem;
    EXPECT_FALSE(read.index.ended);
    ASSERT_GE(read.index.segments.size(), 3u);
    // A segment's sidecar is written before the index: it may be a step ahead of it (closed
    // where the index still says open), never behind. It says what holds.
    for (const SegmentEntry& entry : read.index.segments) {
        SCOPED_TRACE(entry.file);
        const std::string path = RunIndexFile::SegmentPath(capture, entry.index);
        const Sidecar::ReadResult sidecar = Sidecar::Read(path + ".json");
        ASSERT_EQ(sidecar.status, Sidecar::ReadResult::Status::Read) << sidecar.problem;
        const RunRecord& r = sidecar.record;
        ASSERT_TRUE(r.segment);
        const std::string bytes = Bytes(path);
        if (r.segment->open) {
            // Known good up to the last sync: the file holds at least that, and those bytes
            // are the ones the sidecar's checksum was taken of.
            EXPECT_LE(r.bytesInFile, bytes.size());
            EXPECT_EQ(r.bytesInFile % (2 * FramePoints), 0u);
            EXPECT_EQ(r.checksum, ChecksumOf(bytes.substr(0, r.bytesInFile)));
        } else {
            EXPECT_EQ(r.bytesInFile, bytes.size());
            EXPECT_EQ(r.checksum, ChecksumOf(bytes));
        }
    }
}
#endif

}  // namespace
