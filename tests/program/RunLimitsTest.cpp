// How a run without a window ends at --samples, --time, the end bit or the frame limit
// (whichever comes first), and what it says; and choosing the board (--list, --board).

#include <gtest/gtest.h>

#include <QFile>

#include "capture/FrameBuffer.h"
#include "description/Sidecar.h"
#include "program/HeadlessRun.h"
#include "support/Pipeline.h"

namespace {

struct LimitCase {
    const char* name;
    const char* settings;
    QStringList options;
    uint64_t samples;       //!< Samples the file holds exactly; 0: about timeSamples
    const char* reasonKey;  //!< The sidecar's stop reason
    const char* logLine;    //!< The line that names the stop
    uint32_t cutTo;         //!< Samples left of the last frame; 0: none cut
};

void PrintTo(const LimitCase& c, std::ostream* out) {
    *out << c.name;
}

// Paced at the simulated board's 8 MHz; a FIFO of two seconds, so that a machine busy with other
// work does not overrun it and break the counter.
const LimitCase kLimitCases[] = {
    {"SamplesInMemory",
     "end=never,fifo=16000000",
     {"--samples", "1000000"},
     1'000'000,
     "sample-limit",
     "Sample limit of 1,000,000 reached; stopping...",
     1'000'000 % FramePoints},
    {"SamplesStreamed",
     "end=never,fifo=16000000",
     {"--stream", "--samples", "1000000"},
     1'000'000,
     "sample-limit",
     "Sample limit of 1,000,000 reached; stopping...",
     1'000'000 % FramePoints},
    {"SamplesOnAFrameBoundary",
     "end=never,fifo=16000000",
     {"--samples", "81920"},
     81'920,
     "sample-limit",
     "Sample limit of 81,920 reached; stopping...",
     0},
    {"SamplesFewerThanAFrame",
     "end=never,fifo=16000000",
     {"--stream", "--samples", "1"},
     1,
     "sample-limit",
     "Sample limit of 1 reached; stopping...",
     1},
    // With a clock the board tells, the time's samples exactly.
    {"TimeInMemory",
     "end=never,fifo=16000000",
     {"--time", "500ms"},
     4'000'000,
     "time-limit",
     "Time limit of 500ms reached; stopping...",
     4'000'000 % FramePoints},
    {"TimeStreamed",
     "end=never,fifo=16000000",
     {"--stream", "--time", "1s"},
     8'000'000,
     "time-limit",
     "Time limit of 1s reached; stopping...",
     8'000'000 % FramePoints},
    {"SamplesBeforeTime",
     "end=never,fifo=16000000",
     {"--time", "1m", "--samples", "100000"},
     100'000,
     "sample-limit",
     "Sample limit of 100,000 reached; stopping...",
     100'000 % FramePoints},
    {"TimeBeforeSamples",
     "end=never,fifo=16000000",
     {"--samples", "80000000", "--time", "100ms"},
     800'000,
     "time-limit",
     "Time limit of 100ms reached; stopping...",
     800'000 % FramePoints},
    {"EndBitBeforeSamples",
     "end=81920,fifo=16000000",
     {"--samples", "80000000"},
     0,
     "completion-bit",
     "Data transmission complete, stopping...",
     0},
    {"FrameLimitBeforeSamples",
     "end=never,fifo=16000000",
     {"--frame-limit", "5", "--samples", "1000000"},
     5 * FramePoints,
     "frame-limit",
     "Risk of overflow; stopping...",
     0},
};

struct RunLimits : HeadlessRun, ::testing::TestWithParam<LimitCase> {};

TEST_P(RunLimits, EndTheRunWithTheFileHoldingWhatTheyAskFor) {
    const LimitCase& c = GetParam();
    Start(c.settings, capture, true, c.options);
    EXPECT_EQ(Finish(), 0);
    const std::vector<uint16_t> samples = ReadSamples(capture.toStdString());
    EXPECT_EQ(FirstCounterBreak(samples), samples.size()) << "the counter breaks";
    if (c.samples > 0) {
        EXPECT_EQ(QFile(capture).size(), static_cast<qint64>(2 * c.samples));
    } else {
        EXPECT_GT(samples.size(), 0u);
    }
    EXPECT_TRUE(ReadOut().contains(c.logLine)) << out.join('\n').toStdString();

    const Sidecar::ReadResult sidecar = Sidecar::Read(Sidecar::PathFor(capture.toStdString()));
    ASSERT_EQ(sidecar.status, Sidecar::ReadResult::Status::Read) << sidecar.problem;
    EXPECT_EQ(StopReasonKey(sidecar.record.stopReason), c.reasonKey);
    EXPECT_EQ(sidecar.record.samplesInFile, samples.size());
    QFile json(capture + ".json");
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(json.readAll());
    const QString cut = QString("\"last_frame_cut_to_samples\": %1").arg(c.cutTo);
    EXPECT_EQ(text.contains(cut), c.cutTo > 0) << text.toStdString();
    EXPECT_TRUE(Err().contains("; stopped: " +
                               QString::fromStdString(StopReasonText(sidecar.record.stopReason))));
}

INSTANTIATE_TEST_SUITE_P(Program, RunLimits, ::testing::ValuesIn(kLimitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A board with a clock of its own that it does not tell: the time is the wall clock's, the
// acquisition thread looking at it after every frame.
TEST(RunLimitsExternalClock, TimeEndsTheRunAfterAboutThatLong) {
    HeadlessRun run;
    run.Start("end=never,external,fifo=16000000", run.capture, true, {"--time", "500ms"});
    EXPECT_EQ(run.Finish(), 0);
    const std::vector<uint16_t> samples = ReadSamples(run.capture.toStdString());
    EXPECT_EQ(FirstCounterBreak(samples), samples.size());
    // 4,000,000 at the board's pace; a loaded machine may lag behind it, but never run ahead.
    EXPECT_GT(samples.size(), 2'000'000u);
    EXPECT_LE(samples.size(), 4'000'000u + 2 * FramePoints);
    EXPECT_TRUE(run.Err().contains("stopped: the time limit was reached"));
}

struct BoardCase {
    const char* name;
    QStringList arguments;
    int status;
    QString out;      //!< Standard output, exactly
    const char* err;  //!< Part of standard error; "" for none at all
};

void PrintTo(const BoardCase& c, std::ostream* out) {
    *out << c.name;
}

const BoardCase kBoardCases[] = {
    {"ListOne", {"--list"}, 0, "0: Simulated DIO board[0D10]\n", ""},
    {"ListSeveral",
     {"--simulate", "boards=0x5,name=Bench,pid=0xAB", "--list"},
     0,
     "0: Bench[00AB]\n2: Bench[00AB]\n",
     ""},
    {"ListJson",
     {"--list", "--json", "--simulate", "boards=0x4"},
     0,
     "[\n  {\n    \"index\": 2,\n    \"name\": \"Simulated DIO board\",\n    \"product_id\": "
     "\"0x0D10\"\n  }\n]\n",
     ""},
    {"ListNone", {"--list", "--simulate", "boards=0"}, 2, "", "digirec: no board present\n"},
    {"ListNoneJson",
     {"--list", "--json", "--simulate", "boards=0"},
     2,
     "[]\n",
     "digirec: no board present\n"},
    {"BoardNotPresent",
     {"--headless", "--board", "1", "--simulate", "boards=0x5", "c.bin"},
     2,
     "",
     "digirec: there is no board 1; boards present: 0 (Simulated DIO board), 2 (Simulated DIO "
     "board)\nUsage: "},
    {"BoardWithNonePresent",
     {"--headless", "--board", "0", "--simulate", "boards=0", "c.bin"},
     2,
     "",
     "digirec: there is no board 0, and no board is present\n"},
};

class BoardChoice : public ::testing::TestWithParam<BoardCase> {};

TEST_P(BoardChoice, ListsTheBoardsOrRefusesOneNotPresent) {
    QProcess process;
    process.start(QStringLiteral(DIGIREC_EXE), GetParam().arguments);
    ASSERT_TRUE(process.waitForFinished(60'000));
    EXPECT_EQ(process.exitCode(), GetParam().status);
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()), GetParam().out);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    if (QString(GetParam().err).isEmpty()) {
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    } else {
        EXPECT_TRUE(err.startsWith(GetParam().err)) << err.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Program, BoardChoice, ::testing::ValuesIn(kBoardCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BoardChoiceRun, RecordsFromTheBoardChosen) {
    HeadlessRun run;
    run.Start("boards=0x6,end=81920", run.capture, true, {"--board", "2"});
    EXPECT_EQ(run.Finish(), 0);
    const Sidecar::ReadResult sidecar = Sidecar::Read(Sidecar::PathFor(run.capture.toStdString()));
    ASSERT_EQ(sidecar.status, Sidecar::ReadResult::Status::Read);
    EXPECT_EQ(sidecar.record.boardIndex, 2);
}

}  // namespace
