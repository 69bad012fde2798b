#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "capture/RunProgress.h"
#include "capture/RunSession.h"
#include "description/StopReason.h"
#include "form/EventLines.h"
#include "form/EventStream.h"

//! What the window's runs tell a program that follows them (--events): each run's start, its
//! progress about once a second, its losses as they come, and its stop with the outcome and the
//! exit status, through an EventStream. The form calls it where it logs the same moments.
class RunEvents {
public:
    //! How long the end waits for a reader to take the last lines.
    static constexpr uint32_t FinishMs = 5000;

    //! Starts the stream at target (a file, or "-"). Empty, or why it cannot.
    std::string Open(const std::string& target) { return stream_.Open(target); }
    bool IsOpen() const { return stream_.IsOpen(); }

    void Started(const EventLines::Start& start);
    //! The run's progress at the window's timer: a line once a second of the run.
    void Tick(const RunProgress& progress);
    void Loss(uint32_t frame, uint32_t code);
    //! Never dropped: a program waits for it.
    void Triggered(const EventLines::Trigger& trigger);
    void SegmentClosed(const std::string& file, uint32_t index, uint64_t samples,
                       const std::string& checksum);
    void Stopped(StopReason reason, RunSession::Outcome outcome, uint64_t samples,
                 const std::string& sidecar);

    //! The exit status a run without a window ends with, for its outcome: 0 saved, 3 saved
    //! with losses, 1 not saved, 2 no run at all (a usage error, no board).
    static int ExitStatusOf(RunSession::Outcome outcome);

    //! The end: waits up to FinishMs for the reader. Empty, or what was not written and why.
    std::string Finish() { return stream_.Finish(FinishMs); }

private:
    EventStream stream_;
    uint64_t nextProgressSecond_ = 1;
};
