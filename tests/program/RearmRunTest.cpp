// Runs that wait for the next trigger after each event (--rearm) and write each event as a
// segment of its own, on the simulated board's counter (sample k of the board's stream holds
// k mod 65536, so each segment shows exactly which samples it kept) and its PWM: the events
// and their segments, each file's trigger where its sidecar says, --keep, a stop while the run
// waits and one inside an event, and verify and the index against what the files hold.

#include <gtest/gtest.h>

#include <QFile>

#include "description/RunIndexFile.h"
#include "description/Sidecar.h"
#include "program/HeadlessRun.h"
#include "support/Pipeline.h"

namespace {

struct RearmCase {
    const char* name;
    const char* settings;
    QStringList options;
    size_t events;          //!< Segments the run makes, one an event
    size_t kept;            //!< Of them kept (--keep lets the oldest go)
    uint64_t firstEvent;    //!< The counter: the first event's first sample in the stream
    uint64_t eventStride;   //!< ...and the stream's samples from one event's first to the next's
    uint64_t preKept;       //!< History each event keeps before its trigger
    uint64_t samples;       //!< Samples each event holds (the last may be cut by the run's end)
    StopReason eventEnd;    //!< Why each event but perhaps the last ended
    StopReason runStopped;  //!< Why the run ended
};

void PrintTo(const RearmCase& c, std::ostream* out) {
    *out << c.name;
}

// On the counter D12 rises at 4096 + 8192k; a frame is 8192 samples, and the run ends after
// the frames --frame-limit allows.
const RearmCase kRearmCases[] = {
    // An event in each frame, its history from the same frame.
    {"AnEventAFrame",
     "end=never",
     {"--trigger", "D12=rise", "--pre-trigger", "100", "--samples", "1000", "--frame-limit", "40"},
     40,
     40,
     3996,
     8192,
     100,
     1100,
     StopReason::SampleLimit,
     StopReason::FrameLimit},
    // Each event ends at the stop condition, in the frame after its trigger's; the frame
    // limit cuts the last one short. (D12 rises at 4096 + 8192k, D11 falls at 4096k.)
    {"StopTriggerEndsEachAndTheRunCutsTheLast",
     "end=never",
     {"--trigger", "D12=rise", "--stop-trigger", "D11=fall", "--frame-limit", "63"},
     32,
     32,
     4096,
     16384,
     0,
     4097,
     StopReason::StopTrigger,
     StopReason::FrameLimit},
    // The newest three events are kept; the index lists the others as let go.
    {"KeepTheLastEvents",
     "end=never",
     {"--trigger", "D12=rise", "--pre-trigger", "100", "--samples", "1000", "--frame-limit", "20",
      "--keep", "3"},
     20,
     3,
     3996,
     8192,
     100,
     1100,
     StopReason::SampleLimit,
     StopReason::FrameLimit},
    // The board's end bit ends the run between events, as it ends one without a trigger.
    {"TheEndBitEndsTheRun",
     "end=100000",
     {"--trigger", "D12=rise", "--samples", "10"},
     0,
     0,
     4096,
     8192,
     0,
     10,
     StopReason::SampleLimit,
     StopReason::CompletionBit},
};

struct RearmRuns : HeadlessRun, ::testing::TestWithParam<RearmCase> {
    std::string Segment(uint32_t index) const {
        return RunIndexFile::SegmentPath(capture.toStdString(), index);
    }
};

TEST_P(RearmRuns, WriteEachEventAsASegmentWithItsTriggerWhereItsSidecarSays) {
    const RearmCase& c = GetParam();
    Start(c.settings, capture, true, QStringList{"--rearm"} + c.options);
    EXPECT_EQ(Finish(), 0) << Err().toStdString();
    const RunIndexFile::ReadResult read = RunIndexFile::Read(capture.toStdString() + ".json");
    ASSERT_EQ(read.status, RunIndexFile::ReadResult::Status::Read) << read.problem;
    const RunIndex& index = read.index;
    EXPECT_TRUE(index.ended);
    EXPECT_TRUE(index.perEvent);
    EXPECT_EQ(index.run.stopReason, c.runStopped);
    // The end bit comes when it comes: as many events as came before it.
    const size_t events = c.events > 0 ? c.events : index.segments.size();
    if (c.events == 0) {
        EXPECT_GT(events, 1u);
    }
    ASSERT_EQ(index.segments.size(), events);
    const QStringList lines = ReadOut();
    uint64_t kept = 0;
    for (uint32_t k = 1; k <= events; ++k) {
        SCOPED_TRACE("event " + std::to_string(k));
        const SegmentEntry& entry = index.segments[k - 1];
        const uint64_t first = c.firstEvent + (k - 1) * c.eventStride;
        ASSERT_TRUE(entry.event.has_value());
        EXPECT_EQ(entry.event->streamFirstSample, first);
        EXPECT_EQ(entry.event->triggerSample, c.preKept);
        EXPECT_EQ(entry.event->samplesNotKeptBefore, k == 1 ? first : c.eventStride - c.samples);
        EXPECT_EQ(entry.firstSample, kept);
        kept += entry.samples;
        const bool last = k == events;
        if (!last) {
            EXPECT_EQ(entry.samples, c.samples);
        }
        EXPECT_LE(entry.samples, c.samples);
        const bool letGo = c.kept > 0 && k + c.kept <= events;
        EXPECT_EQ(entry.state, letGo ? SegmentEntry::State::LetGo : SegmentEntry::State::Closed);
        EXPECT_EQ(QFile::exists(QString::fromStdString(Segment(k))), !letGo);
        // The log tells each trigger, and each segment closed.
        EXPECT_EQ(
            lines.filter(QString("of event %1 (capture.%2.bin)").arg(k).arg(k, 6, 10, QChar('0')))
                .size(),
            1)
            << lines.join('\n').toStdString();
        if (letGo) continue;

        const std::vector<uint16_t> samples = ReadSamples(Segment(k));
        EXPECT_EQ(samples.size(), entry.samples);
        EXPECT_EQ(FirstCounterBreak(samples, static_cast<uint16_t>(first)), samples.size())
            << "the event's file does not run on from sample " << first;
        const Sidecar::ReadResult sidecar = Sidecar::Read(Segment(k) + ".json");
        ASSERT_EQ(sidecar.status, Sidecar::ReadResult::Status::Read) << sidecar.problem;
        const RunRecord& r = sidecar.record;
        ASSERT_TRUE(r.trigger.has_value());
        EXPECT_EQ(r.trigger->sampleInFile, c.preKept);
        EXPECT_EQ(r.trigger->preTriggerKept, c.preKept);
        EXPECT_EQ(r.trigger->samplesBefore, first);
        EXPECT_FALSE(r.trigger->utc.empty());
        const StopReason ended = last && entry.samples < c.samples ? c.runStopped : c.eventEnd;
        EXPECT_EQ(r.stopReason, ended);
        EXPECT_EQ(r.trigger->stopSampleInFile.has_value(), ended == StopReason::StopTrigger);
        if (ended == StopReason::StopTrigger) {
            EXPECT_EQ(r.trigger->stopSampleInFile, samples.size() - 1);
        }
        ASSERT_TRUE(r.segment.has_value());
        EXPECT_EQ(r.segment->next, last ? "" : index.segments[k].file);
    }
    // Nothing between the events is a loss.
    EXPECT_EQ(index.run.framesFailed, 0u);
    EXPECT_EQ(index.run.samplesInFile, kept);

    QProcess verify;
    verify.start(QStringLiteral(DIGIREC_EXE), {"verify", "--counter", capture});
    ASSERT_TRUE(verify.waitForFinished(60'000));
    const QString said = QString::fromUtf8(verify.readAllStandardOutput());
    EXPECT_EQ(verify.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains("all holds")) << said.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Program, RearmRuns, ::testing::ValuesIn(kRearmCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RearmRun, EachFileOfThePwmHasItsRiseAtItsTriggerSample) {
    HeadlessRun run;
    run.Start("pattern=pwm,end=never", run.capture, true,
              {"--rearm", "--trigger", "D0=rise", "--pre-trigger", "1ms", "--samples", "100k",
               "--frame-limit", "300"});
    EXPECT_EQ(run.Finish(), 0) << run.Err().toStdString();
    const RunIndexFile::ReadResult read = RunIndexFile::Read(run.capture.toStdString() + ".json");
    ASSERT_EQ(read.status, RunIndexFile::ReadResult::Status::Read) << read.problem;
    ASSERT_GT(read.index.segments.size(), 10u);
    for (const SegmentEntry& entry : read.index.segments) {
        SCOPED_TRACE(entry.file);
        const std::vector<uint16_t> samples =
            ReadSamples(RunIndexFile::SegmentPath(run.capture.toStdString(), entry.index));
        ASSERT_TRUE(entry.event.has_value());
        const uint64_t t = entry.event->triggerSample;
        ASSERT_LT(t, samples.size());
        EXPECT_EQ(samples[t] & 1, 1);
        // History shorter than asked when the trigger came early after the event before.
        if (t > 0) {
            EXPECT_EQ(samples[t - 1] & 1, 0);
        }
        EXPECT_LE(t, 8000u);
    }
}

TEST(RearmRun, FailedFramesInAnEventAreItsGapsThoseBetweenEventsNoGap) {
    // Every third frame fails: inside events, where they are gaps of the event's segment, and
    // between them, where nothing was kept.
    HeadlessRun run;
    run.Start("end=never,fail-every=3", run.capture, true,
              {"--rearm", "--trigger", "D14=rise", "--pre-trigger", "3000", "--samples", "20000",
               "--frame-limit", "200"});
    EXPECT_EQ(run.Finish(), 3) << run.Err().toStdString();
    const std::string capture = run.capture.toStdString();
    const RunIndexFile::ReadResult read = RunIndexFile::Read(capture + ".json");
    ASSERT_EQ(read.status, RunIndexFile::ReadResult::Status::Read) << read.problem;
    const RunIndex& index = read.index;
    ASSERT_GT(index.segments.size(), 5u);
    uint64_t inEvents = 0;
    for (const SegmentEntry& entry : index.segments) {
        const Sidecar::ReadResult sidecar =
            Sidecar::Read(RunIndexFile::SegmentPath(capture, entry.index) + ".json");
        ASSERT_EQ(sidecar.status, Sidecar::ReadResult::Status::Read) << sidecar.problem;
        EXPECT_EQ(sidecar.record.framesFailed, entry.framesFailed) << entry.file;
        for (const FrameNote& note : sidecar.record.failedFrames) {
            EXPECT_GT(note.atSample, 0u) << entry.file;
            EXPECT_LT(note.atSample, entry.samples) << entry.file;
        }
        inEvents += entry.framesFailed;
    }
    EXPECT_GT(inEvents, 0u);
    EXPECT_EQ(index.run.framesFailed, inEvents);
    ASSERT_TRUE(index.run.trigger.has_value());
    EXPECT_GT(index.run.trigger->framesFailedBefore, 0u);

    QProcess verify;
    verify.start(QStringLiteral(DIGIREC_EXE), {"verify", "--counter", run.capture});
    ASSERT_TRUE(verify.waitForFinished(60'000));
    const QString said = QString::fromUtf8(verify.readAllStandardOutput());
    EXPECT_EQ(verify.exitCode(), 0) << said.toStdString();
}

TEST(RearmRun, AStopWhileWaitingEndsTheRunWithTheEventsWhole) {
    // 40,960 samples a second: D15 rises every 1.6 s, each event is over at once.
    HeadlessRun run;
    run.Start("clock=40960,end=never", run.capture, true,
              {"--rearm", "--trigger", "D15=rise", "--samples", "100"});
    ASSERT_TRUE(run.WaitForLine("Closed segment capture.000001.bin: 100 samples."));
    run.process.terminate();
    EXPECT_EQ(run.Finish(), 0) << run.Err().toStdString();
    const RunIndexFile::ReadResult read = RunIndexFile::Read(run.capture.toStdString() + ".json");
    ASSERT_EQ(read.status, RunIndexFile::ReadResult::Status::Read) << read.problem;
    EXPECT_EQ(read.index.run.stopReason, StopReason::Signal);
    ASSERT_FALSE(read.index.segments.empty());
    for (const SegmentEntry& entry : read.index.segments) {
        EXPECT_EQ(entry.samples, 100u) << entry.file;
        const Sidecar::ReadResult sidecar = Sidecar::Read(
            RunIndexFile::SegmentPath(run.capture.toStdString(), entry.index) + ".json");
        ASSERT_EQ(sidecar.status, Sidecar::ReadResult::Status::Read) << sidecar.problem;
        EXPECT_EQ(sidecar.record.stopReason, StopReason::SampleLimit) << entry.file;
    }
}

TEST(RearmRun, AStopInsideAnEventCutsItThereAndSaysSo) {
    HeadlessRun run;
    run.Start("clock=40960,end=never", run.capture, true,
              {"--rearm", "--trigger", "D15=rise", "--pre-trigger", "10", "--samples", "10M"});
    // Once the event has begun, and long before its 10M samples.
    while (run.ReadOut().filter("Triggered on D15=rise at").isEmpty()) {
        ASSERT_TRUE(run.process.waitForReadyRead(60'000));
    }
    run.process.terminate();
    EXPECT_EQ(run.Finish(), 0) << run.Err().toStdString();
    const RunIndexFile::ReadResult read = RunIndexFile::Read(run.capture.toStdString() + ".json");
    ASSERT_EQ(read.status, RunIndexFile::ReadResult::Status::Read) << read.problem;
    ASSERT_EQ(read.index.segments.size(), 1u);
    const std::string segment = RunIndexFile::SegmentPath(run.capture.toStdString(), 1);
    const Sidecar::ReadResult sidecar = Sidecar::Read(segment + ".json");
    ASSERT_EQ(sidecar.status, Sidecar::ReadResult::Status::Read) << sidecar.problem;
    const RunRecord& r = sidecar.record;
    EXPECT_EQ(r.stopReason, StopReason::Signal);
    ASSERT_TRUE(r.trigger.has_value());
    EXPECT_EQ(r.trigger->sampleInFile, 10u);
    const std::vector<uint16_t> samples = ReadSamples(segment);
    EXPECT_EQ(samples.size(), r.samplesInFile);
    EXPECT_GT(samples.size(), 10u);
    EXPECT_LT(samples.size(), 10'000'000u);
    EXPECT_EQ(FirstCounterBreak(samples, static_cast<uint16_t>(32768 - 10)), samples.size());
}

}  // namespace
