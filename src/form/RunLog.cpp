/*
 * Turns the calls a run makes on its observer into lines of the status list. Status() and Append()
 * write to the list alone; Error() adds the error output if every error is wanted there, and
 * Problem() adds it in any case. The handlers choose among these by how far the news has to reach,
 * and fill in their texts through Substitute(). WhileWaiting() is the exception: it logs nothing
 * and hands control to the event pump, so other handlers of the window can run in the middle of a
 * stop.
 */
#include "form/RunLog.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "form/EventPump.h"
#include "form/ListBoxControl.h"
#include "form/LogText.h"
#include "platform/ErrorText.h"

// Keeps references to the list and the pump, so both must outlive the log. Until SetErrorOutput()
// is called, errors go to standard error with the program's name before them.
RunLog::RunLog(ListBoxControl& statusList, EventPump& events)
    : statusList_(statusList), events_(events), errorOutput_([](const std::string& text) {
          std::fprintf(stderr, "digirec: %s\n", text.c_str());
      }) {}

void RunLog::Status(const std::string& text) {
    Append(text);
    statusList_.Select(statusList_.Count() - 1);
}

void RunLog::Append(const std::string& text) {
    statusList_.Add(text);
}

void RunLog::Error(const std::string& text, bool select) {
    if (select) {
        Status(text);
    } else {
        Append(text);
    }
    // everyError_ starts as false, so an error stays in the list alone until SetErrorOutput() asks
    // for all of them.
    if (everyError_) errorOutput_(text);
}

void RunLog::Problem(const std::string& text, const std::string& elsewhere) {
    Status(text);
    // The list shows text in either case; elsewhere replaces it only here.
    errorOutput_(elsewhere.empty() ? text : elsewhere);
}

void RunLog::SetErrorOutput(ErrorOutput output, bool everyError) {
    // The output is called without a check, and an empty std::function throws
    // std::bad_function_call when called, so it has to be given a real target.
    errorOutput_ = std::move(output);
    everyError_ = everyError;
}

void RunLog::OnStep(Step step) {
    static const std::map<Step, const char*> kLines = {
        {Step::SettingClocks, "Setting Clocks"},
        {Step::OpeningStream, "StreamOpen"},
        {Step::CreatingAllocator, "Creating Write Thread"},
        {Step::CreatingCollector, "Creating Read Thread"},
        {Step::CreatingAcquisition, "Creating \"Stream\" Thread"},
        {Step::WaitingForBuffers, "Waiting for Write Thread to allocate buffers"},
        {Step::BuffersReady, "Done Waiting for Write Thread to allocate buffers"},
        {Step::ResumingAcquisition, "Resuming StreamThread"},
        {Step::AcquisitionResumed, "Done Resuming StreamThread"},
        {Step::PreflushingCollector, "Preflushing read thread..."},
        {Step::TerminatingCollector, "Terminating read thread..."},
        {Step::StrobingCollector, "Strobing read thread..."},
        {Step::WaitingForCollector, "Waiting for read thread to flush..."},
        {Step::CollectorFlushed, "Preflushed read thread."},
        {Step::StoppingAcquisition, "Stopping stream thread..."},
        {Step::TerminatingAcquisition, "Terminating stream thread..."},
        {Step::WaitingForAcquisition, "Waiting for stream thread to close..."},
        {Step::FreeingAcquisition, "Freeing stream thread..."},
        {Step::StoppingClocks, "Stopping clocks..."},
        {Step::ClosingStream, "Closing stream process..."},
        {Step::StoppingAllocator, "Stopping write thread..."},
        {Step::StoppingCollector, "Stopping read thread..."},
    };
    // at() throws std::out_of_range for a step the table lacks, so a new Step needs its line in
    // kLines.
    Status(kLines.at(step));
}

void RunLog::OnInputClock(double readHz) {
    // Kept before the branch, so an external clock also overwrites the rate of an earlier start
    // with 0.
    inputClockHz_ = readHz;
    if (readHz != 0.0) {
        // Nearest integer, ties to even: the rounding mode is left at its default.
        Status(Substitute("Clocks = %1 Hz", {std::to_string(std::llrint(readHz))}));
    } else {
        Status("Input Clock: External");
    }
}

// Handlers that run in here can reach the form while its stop is still under way, so the state
// they test has to be set before the wait begins.
void RunLog::WhileWaiting() {
    // The save progress and the other messages show while the collector writes the file.
    events_.DispatchPending();
}

void RunLog::OnLeftRunning(Worker worker, uint32_t limitMs) {
    Error(Substitute("%1 thread did not end within %2 ms; it is left running.",
                     {WorkerName(worker), std::to_string(limitMs)}));
}

void RunLog::OnCollectorStalled(uint32_t stallMs) {
    Error(
        Substitute("Read thread made no progress for %1 ms; going on without it. The "
                   "capture file may be incomplete.",
                   {std::to_string(stallMs)}));
}

void RunLog::OnWorkerFailed(Worker worker, const std::string& reason) {
    Error(Substitute("%1 thread ended by an error: %2", {WorkerName(worker), reason}));
}

void RunLog::OnDeviceCallFailed(const std::string& function, uint32_t code) {
    // The code is shown signed: 0xFFFFFFFF reads as #-1.
    const std::string text = Substitute("%1 failed with error #%2.",
                                        {function, std::to_string(static_cast<int32_t>(code))});
    // Output bit 8 tells the board's side that the capture is safely on disk: a script waits
    // for it, so its failure is said wherever the run is watched, not only in the log.
    if (function == "DIO_Write1") {
        Problem(text, text +
                          " Output bit 8 was not raised: the board was not told that the "
                          "capture is saved.");
        // Problem() has logged the line already; going on to Error() would log it twice.
        return;
    }
    Error(text);
}

void RunLog::OnBoardStalled(const std::string& sinceUtc, uint64_t framesRead) {
    Error(
        Substitute("The board stopped delivering at %1: a frame read never returned "
                   "(%2 frames read).",
                   {sinceUtc, std::to_string(framesRead)}));
}

void RunLog::OnCollectorStillWriting() {
    Error(
        Substitute("The read thread is still running and may still write the capture "
                   "file %1; it may be incomplete.",
                   {CaptureFileText()}));
}

void RunLog::OnCaptureNotSaved() {
    Error(Substitute("The capture file %1 was not saved.", {CaptureFileText()}));
}

void RunLog::OnSidecarNotWritten(const std::string& path, const std::string& problem) {
    Problem(Substitute("Cannot write the sidecar \"%1\": %2. The capture file is not affected.",
                       {path, problem}));
}

void RunLog::OnSummaryProblem(const std::string& path, const std::string& problem) {
    Problem(
        Substitute("Cannot write the summary \"%1\": %2. The capture file is not affected; "
                   "digirec inspect --index makes it again.",
                   {path, problem}));
}

void RunLog::OnSegmentProblem(const std::string& text) {
    Problem(text);
}

void RunLog::OnSidecarNotRemoved(const std::string& path, uint32_t error) {
    Problem(Substitute(
        "Cannot remove the sidecar \"%1\" of an earlier capture: %2. It does not describe "
        "the capture file now; remove it before using verify or export.",
        {path, platform::ErrorText(error)}));
}

std::string RunLog::WorkerName(Worker worker) {
    switch (worker) {
        case Worker::Allocator:
            return "Write";
        case Worker::Collector:
            return "Read";
        case Worker::Acquisition:
            // Shares the return below with any value outside the enum, so each path gives a name.
            break;
    }
    return "Stream";
}
