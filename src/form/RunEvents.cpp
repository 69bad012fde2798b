/*
 * Words the moments of a run as event lines and posts them on one EventStream, each with a kind
 * the stream can tell apart: Kept for the start, the trigger, a closed segment and the stop,
 * Progress and Loss for the rest. Tick() works from what Started() resets, the next second due and
 * the last line tally, so a run has to begin with Started(). The stop line carries the number that
 * ExitStatusOf() gives.
 */
#include "form/RunEvents.h"

#include <cmath>

#include "capture/ChannelStates.h"

void RunEvents::Started(const EventLines::Start& start) {
    nextProgressSecond_ = 1;
    lastTally_ = {};
    stream_.Post(EventLines::Started(start), EventStream::Kind::Kept);
}

void RunEvents::Tick(const RunProgress& progress) {
    // A late tick skips seconds rather than catch up: with second 1 due, a tick at 3.7 s posts one
    // line and makes second 4 the next.
    if (progress.elapsedSeconds < static_cast<double>(nextProgressSecond_)) return;
    nextProgressSecond_ = static_cast<uint64_t>(std::floor(progress.elapsedSeconds)) + 1;
    EventLines::Progress line;
    line.elapsedSeconds = progress.elapsedSeconds;
    line.samples = progress.samplesKept;
    line.samplesPerSecond = progress.AverageRate();
    line.framesLost = progress.framesLost;
    // A streamed run's frames read and not yet written; one held in memory writes at its stop.
    if (progress.streamed && progress.framesToSave > progress.framesSaved)
        line.backlogFrames = progress.framesToSave - progress.framesSaved;
    line.progressDropped = stream_.DroppedProgress();
    // Compares with the tally of the last line posted, so the states cover the time since then and
    // not the whole run.
    const ChannelStates lines = ChannelStates::Between(lastTally_, progress.activity);
    lastTally_ = progress.activity;
    line.lines = lines.Letters();
    line.busiestLine = lines.busiest;
    line.busiestTogglesPerSecond = lines.busiestPerSample * progress.LinesRate();
    stream_.Post(EventLines::ProgressLine(line), EventStream::Kind::Progress);
}

void RunEvents::Loss(uint32_t frame, uint32_t code) {
    stream_.Post(EventLines::Loss(frame, code), EventStream::Kind::Loss, frame, code);
}

void RunEvents::Triggered(const EventLines::Trigger& trigger) {
    stream_.Post(EventLines::Triggered(trigger), EventStream::Kind::Kept);
}

void RunEvents::SegmentClosed(const std::string& file, uint32_t index, uint64_t samples,
                              const std::string& checksum) {
    stream_.Post(EventLines::SegmentClosed(file, index, samples, checksum),
                 EventStream::Kind::Kept);
}

void RunEvents::Stopped(StopReason reason, RunSession::Outcome outcome, uint64_t samples,
                        const std::string& sidecar) {
    EventLines::Stop stop;
    stop.reason = reason;
    switch (outcome) {
        case RunSession::Outcome::Saved:
            stop.outcome = "saved";
            break;
        case RunSession::Outcome::SavedWithLosses:
            stop.outcome = "saved-with-losses";
            break;
        default:
            // None lands here too; only the exit status, 2 against 1, tells it from NotSaved.
            stop.outcome = "not-saved";
            break;
    }
    stop.exitStatus = ExitStatusOf(outcome);
    stop.samples = samples;
    stop.sidecar = sidecar;
    stream_.Post(EventLines::Stopped(stop), EventStream::Kind::Kept);
}

int RunEvents::ExitStatusOf(RunSession::Outcome outcome) {
    switch (outcome) {
        case RunSession::Outcome::None:
            return 2;
        case RunSession::Outcome::Saved:
            return 0;
        case RunSession::Outcome::SavedWithLosses:
            return 3;
        case RunSession::Outcome::NotSaved:
            // Leaves the switch for the 1 below, which a value outside the enum gets too.
            break;
    }
    return 1;
}
