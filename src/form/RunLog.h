#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "capture/RunObserver.h"

class EventPump;
class ListBoxControl;

//! The window's log of a run: the status list's lines for every step of a run's start and
//! stop and for what the run found out, worded as the log has always read. It keeps the
//! window's events flowing while the stop waits.
class RunLog : public RunObserver {
public:
    RunLog(ListBoxControl& statusList, EventPump& events);

    //! Appends a line to the log and selects it, so the log scrolls to it.
    void Status(const std::string& text);
    //! Appends a line to the log and leaves the selection where it is.
    void Append(const std::string& text);
    //! A line that says something went wrong: also handed to the error output when that takes
    //! every error (a console whose log nobody sees). select: as Status(), else as Append().
    void Error(const std::string& text, bool select = true);
    //! A line that also goes to the error output whatever it takes, for a problem a caller
    //! without the log must hear of; elsewhere says it there instead of text when given.
    void Problem(const std::string& text, const std::string& elsewhere = {});

    //! Where errors go besides the log (standard error unless a face says otherwise), and
    //! whether every error goes there or only the problems.
    using ErrorOutput = std::function<void(const std::string&)>;
    void SetErrorOutput(ErrorOutput output, bool everyError);

    //! The input clock the board reported at the last start; 0: external (or none yet).
    double InputClockHz() const { return inputClockHz_; }

    //! The run's capture path, as the log names it in its lines.
    std::string captureFile;
    //! The capture path in quotes, as the lines show it.
    std::string CaptureFileText() const { return '"' + captureFile + '"'; }

    void OnStep(Step step) override;
    void OnInputClock(double readHz) override;
    void WhileWaiting() override;
    void OnLeftRunning(Worker worker, uint32_t limitMs) override;
    void OnCollectorStalled(uint32_t stallMs) override;
    void OnWorkerFailed(Worker worker, const std::string& reason) override;
    void OnDeviceCallFailed(const std::string& function, uint32_t code) override;
    void OnBoardStalled(const std::string& sinceUtc, uint64_t framesRead) override;
    void OnCollectorStillWriting() override;
    void OnCaptureNotSaved() override;
    void OnSidecarNotWritten(const std::string& path, const std::string& problem) override;
    void OnSidecarNotRemoved(const std::string& path, uint32_t error) override;
    void OnSegmentProblem(const std::string& text) override;
    void OnSummaryProblem(const std::string& path, const std::string& problem) override;

private:
    //! The worker as the log's lines name it ("Write", "Read", "Stream").
    static std::string WorkerName(Worker worker);

    ListBoxControl& statusList_;
    EventPump& events_;
    ErrorOutput errorOutput_;
    double inputClockHz_ = 0.0;
    bool everyError_ = false;
};
