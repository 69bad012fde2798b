// Runs that keep their samples from a trigger on, on the simulated board's counter (sample k
// of the stream holds k mod 65536, so that the file shows which samples it kept): every kind
// of condition, history shorter than asked, the stop trigger, the limits counted from the
// trigger, and the sidecar's account of it against the samples.

#include <gtest/gtest.h>

#include <QFile>
#include <QThread>

#include "description/GroupedDigits.h"
#include "description/Sidecar.h"
#include "program/HeadlessRun.h"
#include "support/Pipeline.h"

namespace {

struct TriggerCase {
    const char* name;
    QStringList options;
    uint64_t trigger;       //!< The trigger's sample in the board's stream
    uint64_t preKept;       //!< History the file holds before it
    uint64_t samples;       //!< Samples in the file
    const char* reasonKey;  //!< The sidecar's stop reason
    const char* logLine;    //!< The line that names the stop
};

void PrintTo(const TriggerCase& c, std::ostream* out) {
    *out << c.name;
}

// On the counter, channel n toggles every 2^n samples: D13 rises at 8192 (the first sample of
// the second frame), 0x1FFF is the first frame's last sample, D12 is high from 4096 to 8191.
const TriggerCase kTriggerCases[] = {
    {"LevelAtTheFirstSample",
     {"--trigger", "D0=0", "--pre-trigger", "1000", "--samples", "50000"},
     0,
     0,
     50'000,
     "sample-limit",
     "Sample limit of 50,000 reached; stopping..."},
    {"PatternAtAFramesLastSampleWithHistoryAsTime",
     {"--trigger", "pattern=0x1FFF", "--pre-trigger", "1ms", "--samples", "100000"},
     8191,
     8000,
     108'000,
     "sample-limit",
     "Sample limit of 100,000 reached; stopping..."},
    {"RiseAcrossAFrameBoundaryStreamed",
     {"--stream", "--trigger", "D13=rise", "--pre-trigger", "4096", "--samples", "20000"},
     8192,
     4096,
     24'096,
     "sample-limit",
     "Sample limit of 20,000 reached; stopping..."},
    {"FallWithHistoryBackMidFrame",
     {"--trigger", "D14=fall", "--pre-trigger", "20000", "--samples", "1"},
     32768,
     20000,
     20'001,
     "sample-limit",
     "Sample limit of 1 reached; stopping..."},
    {"EdgeWithHistoryShorterThanAsked",
     {"--trigger", "D1=edge", "--pre-trigger", "64k", "--samples", "10"},
     2,
     2,
     12,
     "sample-limit",
     "Sample limit of 10 reached; stopping..."},
    {"LevelsTogether",
     {"--trigger", "D3=1,D2=0", "--samples", "8192"},
     8,
     0,
     8192,
     "sample-limit",
     "Sample limit of 8,192 reached; stopping..."},
    {"PulseLongerThanATime",
     {"--trigger", "D12=pulse>500us", "--pre-trigger", "10", "--samples", "100"},
     8192,
     10,
     110,
     "sample-limit",
     "Sample limit of 100 reached; stopping..."},
    {"PulseShorterInSamples",
     {"--trigger", "D11=pulse<3000", "--samples", "100"},
     4096,
     0,
     100,
     "sample-limit",
     "Sample limit of 100 reached; stopping..."},
    {"TimeCountedFromTheTrigger",
     {"--trigger", "D14=rise", "--pre-trigger", "100", "--time", "100ms"},
     16384,
     100,
     800'100,
     "time-limit",
     "Time limit of 100ms reached; stopping..."},
    // Kept up to and including the stop trigger's sample.
    {"StopTrigger",
     {"--trigger", "D13=rise", "--pre-trigger", "100", "--stop-trigger", "D15=rise"},
     8192,
     100,
     32768 - 8192 + 100 + 1,
     "stop-trigger",
     "Stop trigger D15=rise met; stopping..."},
    {"StopTriggerAlone",
     {"--stream", "--stop-trigger", "pattern=0x8000"},
     0,
     0,
     32769,
     "stop-trigger",
     "Stop trigger pattern=0x8000 met; stopping..."},
    {"SampleLimitBeforeTheStopTrigger",
     {"--trigger", "D13=rise", "--stop-trigger", "D15=rise", "--samples", "1000"},
     8192,
     0,
     1000,
     "sample-limit",
     "Sample limit of 1,000 reached; stopping..."},
};

struct TriggerRuns : HeadlessRun, ::testing::TestWithParam<TriggerCase> {};

TEST_P(TriggerRuns, KeepTheSamplesFromTheHistoryOnAndSayWhere) {
    const TriggerCase& c = GetParam();
    Start("end=never,fifo=16000000", capture, true, c.options);
    EXPECT_EQ(Finish(), 0);
    const uint64_t first = c.trigger - c.preKept;
    const std::vector<uint16_t> samples = ReadSamples(capture.toStdString());
    EXPECT_EQ(samples.size(), c.samples);
    EXPECT_EQ(FirstCounterBreak(samples, static_cast<uint16_t>(first)), samples.size())
        << "the file does not run on from sample " << first;
    EXPECT_TRUE(ReadOut().contains(c.logLine)) << out.join('\n').toStdString();

    const Sidecar::ReadResult sidecar = Sidecar::Read(Sidecar::PathFor(capture.toStdString()));
    ASSERT_EQ(sidecar.status, Sidecar::ReadResult::Status::Read) << sidecar.problem;
    const RunRecord& r = sidecar.record;
    EXPECT_EQ(StopReasonKey(r.stopReason), c.reasonKey);
    EXPECT_EQ(r.samplesInFile, samples.size());
    ASSERT_TRUE(r.trigger.has_value());
    EXPECT_EQ(r.trigger->sampleInFile, c.preKept);
    EXPECT_EQ(r.trigger->preTriggerKept, c.preKept);
    EXPECT_EQ(r.trigger->samplesBefore, first);
    EXPECT_FALSE(r.trigger->utc.empty());
    EXPECT_EQ(r.framesFailed, 0u);
    const bool stopped = std::string(c.reasonKey) == "stop-trigger";
    EXPECT_EQ(r.trigger->stopSampleInFile.has_value(), stopped);
    if (stopped) {
        EXPECT_EQ(r.trigger->stopSampleInFile, samples.size() - 1);
    }
    // The frames given back while waiting are no frames read after the stop.
    EXPECT_LT(r.framesNotKept, 1000u);
    // The log says where it triggered, once.
    if (c.options.contains("--trigger")) {
        const QString line = QString("sample %1 of the capture")
                                 .arg(QString::fromStdString(GroupedDigits(c.preKept)));
        EXPECT_EQ(out.filter(line).size(), 1) << out.join('\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Program, TriggerRuns, ::testing::ValuesIn(kTriggerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TriggerRun, WaitingForATriggerThatNeverComesKeepsNothing) {
    HeadlessRun run;
    // Quiet lines: D0 never rises. The end bit, high after a quarter of a second, ends nothing
    // while the run waits.
    run.Start("pattern=quiet,end=2000000,fifo=16000000", run.capture, true,
              {"--trigger", "D0=rise", "--pre-trigger", "1s"});
    ASSERT_TRUE(run.WaitForLine("Started."));
    QThread::msleep(1000);
    run.process.terminate();
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_EQ(QFile(run.capture).size(), 0);
    EXPECT_TRUE(run.ReadOut().filter("Triggered").isEmpty());

    const Sidecar::ReadResult sidecar = Sidecar::Read(Sidecar::PathFor(run.capture.toStdString()));
    ASSERT_EQ(sidecar.status, Sidecar::ReadResult::Status::Read) << sidecar.problem;
    const RunRecord& r = sidecar.record;
    EXPECT_EQ(StopReasonKey(r.stopReason), "signal");
    ASSERT_TRUE(r.trigger.has_value());
    EXPECT_FALSE(r.trigger->sampleInFile.has_value());
    EXPECT_EQ(r.trigger->preTriggerAsked, 8'000'000u);
    EXPECT_EQ(r.trigger->preTriggerKept, 0u);
    // Every sample read was looked through: past the end bit's.
    EXPECT_GT(r.trigger->samplesBefore, 2'000'000u);
    EXPECT_LE(r.framesNotKept, 2u);
}

TEST(TriggerRun, GapsAreCountedInTheFileFromItsFirstSample) {
    // Every third frame fails: before the history, after the trigger, and after the capture's
    // end while the run reads on to its stop (no loss). The gaps the sidecar lists at the
    // file's samples are where verify finds the counter jumping.
    HeadlessRun run;
    run.Start("end=never,fifo=16000000,fail-every=3", run.capture, true,
              {"--trigger", "D15=rise", "--pre-trigger", "5000", "--samples", "60000"});
    EXPECT_EQ(run.Finish(), 3);
    const Sidecar::ReadResult sidecar = Sidecar::Read(Sidecar::PathFor(run.capture.toStdString()));
    ASSERT_EQ(sidecar.status, Sidecar::ReadResult::Status::Read) << sidecar.problem;
    const RunRecord& r = sidecar.record;
    ASSERT_TRUE(r.trigger.has_value());
    EXPECT_GT(r.trigger->framesFailedBefore, 0u);
    EXPECT_EQ(r.framesFailed, r.failedFrames.size());
    EXPECT_GT(r.framesFailed, 0u);
    for (const FrameNote& note : r.failedFrames) EXPECT_LT(note.atSample, r.samplesInFile);
    EXPECT_EQ(r.samplesInFile, 5000u + 60000u);
    const std::vector<uint16_t> samples = ReadSamples(run.capture.toStdString());
    ASSERT_GT(samples.size(), r.trigger->preTriggerKept);
    EXPECT_EQ(samples[r.trigger->preTriggerKept], 0x8000);

    QProcess verify;
    verify.start(QStringLiteral(DIGIREC_EXE), {"verify", "--counter", run.capture});
    ASSERT_TRUE(verify.waitForFinished(60'000));
    const QString said = QString::fromUtf8(verify.readAllStandardOutput());
    EXPECT_EQ(verify.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains("the counter runs unbroken except at the")) << said.toStdString();
}

struct RefusedCase {
    const char* name;
    QStringList options;
    int status;
    const char* err;  //!< Part of standard error
};

void PrintTo(const RefusedCase& c, std::ostream* out) {
    *out << c.name;
}

const RefusedCase kRefusedCases[] = {
    {"BadCondition",
     {"--trigger", "D16=rise"},
     2,
     "digirec: option --trigger: \"D16=rise\" is no trigger condition: \"D16\" is no channel: "
     "D0 to D15\nUsage: "},
    {"BadStopCondition",
     {"--stop-trigger", "D2=pulse>soon"},
     2,
     "is no pulse width: a number of samples, or a time such as 500ns, 10us or 2ms"},
    {"BadHistory", {"--trigger", "D0=rise", "--pre-trigger", "lots"}, 2, "--pre-trigger needs"},
    {"HistoryWithoutTrigger", {"--pre-trigger", "100"}, 2, "--pre-trigger applies to --trigger"},
};

class TriggerRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(TriggerRefused, BeforeTheRunWithTheReason) {
    HeadlessRun run;
    run.Start("end=never", run.capture, true, GetParam().options);
    EXPECT_EQ(run.Finish(), GetParam().status);
    EXPECT_TRUE(run.Err().contains(GetParam().err));
    EXPECT_FALSE(QFile::exists(run.capture));
}

INSTANTIATE_TEST_SUITE_P(Program, TriggerRefused, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
