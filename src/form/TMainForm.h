#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "capture/Messages.h"
#include "capture/RunLimits.h"
#include "capture/RunOptions.h"
#include "capture/RunProgress.h"
#include "capture/RunSession.h"
#include "description/RunRecord.h"
#include "description/StopReason.h"
#include "device/BoardDetection.h"
#include "form/FormControls.h"
#include "form/RunEvents.h"
#include "form/RunLog.h"
#include "platform/MessagePort.h"
#include "platform/TerminationSignals.h"

class DeviceLibrary;

//! The program's one window as logic, without a toolkit: the handlers, the readouts, the log
//! and the start-up. The run itself, and what becomes of its capture, is its RunSession's. It works
//! through the controls a face gives it (FormControls), and each face (the Qt window, the console,
//! the Win32 window) calls its handlers from its own event loop. Everything here runs on the form's
//! thread; worker threads reach the form only through Port().
//!
//! FormCreate() runs the start-up sequence and must be called once, before the window is
//! first shown.
class TMainForm {
public:
    //! captureFile: the capture path from the command line, empty when none was given.
    TMainForm(DeviceLibrary& library, std::string captureFile, const FormControls& controls);
    ~TMainForm();
    TMainForm(const TMainForm&) = delete;
    TMainForm& operator=(const TMainForm&) = delete;

    //! Start-up: takes the capture path, reads the counter frequency, lists the boards and
    //! starts a run on the first one (or only reveals StartInButton when there is none).
    void FormCreate();
    //! Whether the window may close now; asks first when a run is in progress.
    bool FormCloseQuery();
    //! The window is on the screen: the reason for a start that failed before then (the
    //! start-up's) shows in its box now, over the window rather than before it.
    void FormShown();
    //! The device library could not be loaded: the reason goes into the log, and into a box
    //! as a failed start's does (see FailedStartBoxes).
    void LibraryFailed(const std::string& reason);

    // The controls' handlers. The program "performs a click" by calling them directly: that
    // works whether or not the button is visible or enabled, as the start-up and stop paths
    // need.
    void DetectButtonClick();
    //! Takes DeviceIndex from the board on the selected line. Runs for the user's selection with
    //! mouse or keyboard, never for the program's own.
    void DeviceListClick();
    void StartButtonClick();
    //! Stops the run in progress; does nothing when StopButton is disabled, so every stop
    //! path may call it, also twice.
    void StopButtonClick();
    //! Every 100 ms of a run: shows the throughput, ends the run once the board says its
    //! transmission is complete.
    void DTCTimeTimer();

    //! A worker's window message, as the face's message target hands it over.
    void DispatchMessage(uint32_t message, uint32_t wParam, uint32_t lParam);
    void FrameErrorMessage(const msg::FrameError& m);
    //! The acquisition thread reached a limit and has stopped.
    void FrameLimitMessage(const msg::LimitReached& m);
    void FrameDoneMessage(const msg::FrameDone& m);
    void SaveProgressMessage(const msg::SaveProgress& m);
    //! The allocator ran out of memory: the run cannot go on.
    void AllocFailedMessage(const msg::AllocFailed& m);
    //! The capture file could not be created, written or closed.
    void SaveFailedMessage(const msg::SaveFailed& m);
    //! No frame could be read for a while: the acquisition thread has stopped.
    void BoardSilentMessage(const msg::BoardSilent& m);
    //! Streaming: frames wait to be written faster than the disk takes them.
    void DiskTooSlowMessage(const msg::DiskTooSlow& m);
    //! A board on an external clock has delivered nothing for a while; the run goes on.
    void ClockWaitMessage(const msg::ClockWait& m);
    //! A run in segments: a segment closed or let go, a problem with its description, or a
    //! disk down to the free space the run leaves (the run stops).
    void SegmentMessage(const msg::Segment& m);
    //! A run with a trigger: the trigger was met, and the samples are kept from now on.
    void TriggeredMessage(const msg::Triggered& m);
    //! The process was asked to end (a termination signal, the console closed): the run in
    //! progress stops and is saved, as when the window is closed and Yes answered. Closing
    //! is the face's to do afterwards; during a stop already under way this changes nothing.
    void TerminationRequested();

    //! Runs a handler as a face calls it: what escapes it is shown in an error box, and the
    //! event loop goes on. True when the handler ran to its end.
    bool Guarded(const std::function<void()>& handler);

    //! Appends a line to the log and selects it, so the log scrolls to it.
    void LogStatus(const std::string& text);
    //! Appends a line to the log and leaves the selection where it is.
    void AppendStatus(const std::string& text);
    //! A log line that says something went wrong (see RunLog::Error).
    void LogError(const std::string& text, bool select = true);
    //! Where the log's errors also go, and whether all of them or only the problems a caller
    //! must hear of even with the log in view (see RunLog::SetErrorOutput).
    void SetErrorOutput(RunLog::ErrorOutput output, bool everyError);

    //! Where worker threads post their window messages; posts after the form is gone are
    //! dropped.
    std::shared_ptr<platform::MessagePort> Port() const { return port_; }
    //! True once the user closed the window during a run without stopping it: that run's file
    //! must not be written.
    bool RunAbandoned() const { return abandoned_; }

    //! How the last run's capture ended up (RunSession::Outcome); None before any run.
    using RunOutcome = RunSession::Outcome;
    RunOutcome LastRunOutcome() const;
    //! Where the run in progress stands, for a status line; none between runs.
    std::optional<RunProgress> Progress() const;
    //! True while a run is in progress (StopButton's enabled state).
    bool RunInProgress() const;
    //! True while the stop sequence runs, from "Stopping..." to "Stopped.": a window closed
    //! meanwhile stays until the stop has ended, so that its user sees the capture saved.
    bool Stopping() const { return stopping_; }
    //! True when a worker thread of some run would not end and was left running; the process
    //! must then end without running its exit handlers under that thread.
    bool ThreadsLeftRunning() const { return threadsLeftRunning_; }

    //! The waits of the start and stop sequences and the frame limit; tests shorten them.
    RunLimits Limits;
    //! How runs are made and described (the sidecar, the device library's description).
    RunOptions Options;
    //! Told what the start-up waits for, so that a termination request meanwhile ends the
    //! program with those words; none: nobody listens.
    platform::TerminationSignals* Termination = nullptr;

    //! Why the run in progress stops, when something other than the Stop button stops it; the
    //! first reason given holds.
    void NoteStopReason(StopReason reason);
    //! The record of the last run that got as far as its stop; none before that.
    const std::optional<RunRecord>& LastRunRecord() const;
    //! The last run's sidecar, when one was written for it; empty otherwise.
    const std::string& LastSidecar() const;
    //! Whether a run may start although its capture file cannot be opened (it then runs
    //! unsaved, as without a path). A run without a window refuses instead: nobody would see
    //! the capture go to waste.
    bool RunWithoutCaptureFile = true;
    //! Whether the reason for a start that failed, or that goes on without its capture file,
    //! is also shown in an error box. A window's log cuts nothing off, but a person may
    //! still miss one line in it; without a window the log's lines say it all already.
    bool FailedStartBoxes = false;

    // The run state, written only on the form's thread.
    int32_t DeviceIndex = -1;      //!< The selected board's device index; -1: none
    std::string CaptureFileName;   //!< Where runs write their capture; empty: none given
    int64_t CounterFrequency = 0;  //!< Performance counter ticks per second
    bool FirstRateSample = false;  //!< The next timing sample replaces Throughput
    float Throughput = 0.0f;       //!< Smoothed samples per second; kept between runs

private:
    void SetReport(ReportLine line, const std::string& text);
    //! Selects the board the command line chose (Options.board), if it is listed.
    void SelectChosenBoard();
    void EnableRunControls(bool enabled);

    //! Starts a capture run on DeviceIndex.
    void StartRun();
    //! Opens the capture file; false when the run must not start without it.
    bool OpenCaptureFile();
    //! Why the run could not start, as the log says it.
    std::string StartFailureText(CaptureRun::StartResult result) const;
    //! Says why a start failed: in the log, and in a box once the window shows.
    void StartFailed(const std::string& text);
    //! The box of a failed start, now or, before the window shows, once it does.
    void ShowStartFailure(const std::string& text);
    //! A start that could not complete: the run has undone itself; back to idle.
    void EndStart();
    //! Runs the stop sequence of the run in progress.
    void StopRun();
    //! The No answer at the close question: ends the run without writing its file.
    void AbandonRun();
    //! Ends the session's run, if it still has one, without writing its file, and remembers
    //! a thread it left running.
    void AbandonSession();
    //! Logs why saving the capture failed, at the stage it failed.
    void LogSaveFailure(SaveStage stage, uint32_t systemError);
    //! The log's line for a stop trigger met.
    std::string StopTriggerText() const;
    //! Opens the events stream that the options ask for; false (and said) when it cannot be.
    bool OpenEvents();
    //! The started event of the run that has just started.
    void TellStarted();
    //! The stopped event of the last run (or of one that did not start).
    void TellStopped();

    DeviceLibrary& library_;
    const FormControls controls_;
    const std::string commandLineCaptureFile_;
    RunLog log_;
    //! The boards the list shows, line by line.
    std::vector<DetectedBoard> boards_;
    bool abandoned_ = false;
    bool shown_ = false;
    bool stopping_ = false;
    //! The failed starts' reasons from before the window showed, for FormShown's box.
    std::string unshownFailures_;
    //! The run in progress, or the last one; none before the first.
    std::unique_ptr<RunSession> session_;
    bool threadsLeftRunning_ = false;
    std::shared_ptr<platform::MessagePort> port_;
    //! What the runs tell a program that follows them (--events).
    RunEvents events_;
};
