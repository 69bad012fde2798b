#include "form/TMainForm.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "capture/CaptureFile.h"
#include "capture/CaptureFolder.h"
#include "capture/CaptureRun.h"
#include "capture/FrameBuffer.h"
#include "capture/Messages.h"
#include "device/BoardDetection.h"
#include "device/DeviceLibrary.h"
#include "form/GuardedCall.h"
#include "form/Readouts.h"
#include "form/RunSummary.h"
#include "platform/AtomicFile.h"
#include "platform/ErrorText.h"
#include "platform/FileKind.h"
#include "platform/PerformanceCounter.h"
#include "record/DurationText.h"
#include "record/GroupedDigits.h"
#include "record/Sidecar.h"

namespace {

//! pattern with %1, %2, ... replaced by the arguments in turn.
std::string Substitute(std::string_view pattern, std::initializer_list<std::string> arguments) {
    const std::vector<std::string> args(arguments);
    std::string result;
    for (size_t k = 0; k < pattern.size(); ++k) {
        const char next = k + 1 < pattern.size() ? pattern[k + 1] : '\0';
        if (pattern[k] == '%' && next >= '1' && next <= '9' &&
            static_cast<size_t>(next - '1') < args.size()) {
            result += args[static_cast<size_t>(next - '1')];
            ++k;
        } else {
            result += pattern[k];
        }
    }
    return result;
}

//! A time in seconds as measured, to a tenth: "1.6"; whole seconds without their ".0".
std::string SecondsText(uint32_t milliseconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", milliseconds / 1000.0);
    std::string seconds = text;
    if (seconds.ends_with(".0")) seconds.resize(seconds.size() - 2);
    return seconds;
}

}  // namespace

TMainForm::TMainForm(DeviceLibrary& library, std::string captureFile, const FormControls& controls)
    : library_(library),
      controls_(controls),
      commandLineCaptureFile_(std::move(captureFile)),
      port_(platform::MessagePort::Create(&controls.Messages)) {}

TMainForm::~TMainForm() {
    // From here on the workers' posts go nowhere.
    port_->Detach();
    // A form destroyed in the middle of a run (never closed through the close query) still
    // ends the run's threads rather than leave them on freed memory; nothing is written.
    if (run_) {
        run_->Abandon();
        threadsLeftRunning_ = threadsLeftRunning_ || run_->Stranded();
    }
}

bool TMainForm::Guarded(const std::function<void()>& handler) {
    return GuardedCall(controls_.Boxes, handler);
}

void TMainForm::FormCreate() {
    CaptureFileName = commandLineCaptureFile_;
    CounterFrequency = platform::QueryPerformanceFrequency();
    // Calls into the device library that may never return: until the run is going, a
    // termination request ends the program, saying which of them it waited for.
    if (Termination) Termination->WaitingFor("the device library's board list (GetDevices)");
    DetectButtonClick();
    SelectChosenBoard();
    if (Termination) Termination->WaitingFor("the board to start the run");
    StartButtonClick();
    if (Termination) Termination->WaitingFor("");
}

void TMainForm::SelectChosenBoard() {
    if (!Options.board) return;
    controls_.DeviceList.Select(-1);
    for (int line = 0; line < controls_.DeviceList.Count(); ++line) {
        if (DeviceIndexOfLine(controls_.DeviceList.Line(line)) == *Options.board) {
            controls_.DeviceList.Select(line);
        }
    }
    DeviceListClick();
}

bool TMainForm::FormCloseQuery() {
    if (!controls_.StopButton.Enabled()) return true;
    // The box keeps events flowing: the run goes on, and may even stop by itself, meanwhile.
    switch (controls_.Boxes.Question("Stop?", "Stop before closing?",
                                     MessageBoxes::Yes | MessageBoxes::No | MessageBoxes::Cancel,
                                     MessageBoxes::Yes)) {
        case MessageBoxes::Yes:
            StopButtonClick();
            return true;
        case MessageBoxes::No:
            AbandonRun();
            return true;
        default:
            return false;
    }
}

void TMainForm::DetectButtonClick() {
    const std::vector<std::string> lines = DetectBoards(library_);
    controls_.DeviceList.Clear();
    for (const std::string& line : lines) controls_.DeviceList.Add(line);
    if (!lines.empty()) controls_.DeviceList.Select(0);
    DeviceListClick();
}

void TMainForm::DeviceListClick() {
    const int line = controls_.DeviceList.Selected();
    DeviceIndex = line < 0 ? -1 : DeviceIndexOfLine(controls_.DeviceList.Line(line));
}

void TMainForm::StartButtonClick() {
    if (CaptureRun::EarlierThreadsRunning()) {
        LogStatus(
            "A thread of an earlier run is still running; no new run can start "
            "until it has ended.");
        return;
    }
    if (DeviceIndex == -1) {
        // The first time (start-up without a board) only offers the button; after that the
        // user pressed it and needs to be told why nothing happens.
        if (controls_.StartInButton.Visible()) {
            controls_.Boxes.Warning("No Selection", "Please select a board(on the left) first.");
        } else {
            controls_.StartInButton.SetVisible(true);
        }
        return;
    }
    StartRun();
}

void TMainForm::StopButtonClick() {
    if (!controls_.StopButton.Enabled()) return;
    StopRun();
}

void TMainForm::DTCTimeTimer() {
    SetReport(0, ThroughputText(Throughput));
    uint8_t value = 0;
    library_.DIO_Read1(static_cast<uint32_t>(DeviceIndex), 0, &value);
    if (value != 0) {
        // Input bit 0: the board has sent everything. The acquisition thread is told first so
        // that it stops reading while the collector writes the file.
        TerminateStreamThread();
        NoteStopReason(StopReason::CompletionBit);
        AppendStatus("Data transmission complete, stopping...");
        StopButtonClick();
    }
}

void TMainForm::DispatchMessage(uint32_t message, uint32_t wParam, uint32_t lParam) {
    switch (message) {
        case UM_FRAMEERROR:
            FrameErrorMessage(wParam, lParam);
            break;
        case UM_FRAMELIMIT:
            FrameLimitMessage(wParam);
            break;
        case UM_FRAMEDONE:
            FrameDoneMessage(wParam, lParam);
            break;
        case UM_SAVEPROGRESS:
            SaveProgressMessage(wParam, lParam);
            break;
        case UM_ALLOCFAILED:
            AllocFailedMessage(wParam);
            break;
        case UM_SAVEFAILED:
            SaveFailedMessage(wParam, lParam);
            break;
        case UM_BOARDSILENT:
            BoardSilentMessage(wParam, lParam);
            break;
        case UM_DISKTOOSLOW:
            DiskTooSlowMessage(wParam);
            break;
        case UM_CLOCKWAIT:
            ClockWaitMessage(wParam);
            break;
        default:
            break;
    }
}

void TMainForm::FrameErrorMessage(uint32_t frameIndex, uint32_t errorCode) {
    // Shown as it comes; whether it cost the capture a frame the run's record says at the stop.
    SetReport(3, FrameErrorText(frameIndex, errorCode));
}

void TMainForm::FrameLimitMessage(uint32_t limit) {
    switch (static_cast<RunLimit>(limit)) {
        case RunLimit::Samples:
            if (!RunInProgress()) return;
            NoteStopReason(StopReason::SampleLimit);
            AppendStatus(Substitute("Sample limit of %1 reached; stopping...",
                                    {GroupedDigits(Options.sampleLimit.value_or(0))}));
            break;
        case RunLimit::Time:
            if (!RunInProgress()) return;
            NoteStopReason(StopReason::TimeLimit);
            AppendStatus(Substitute("Time limit of %1 reached; stopping...",
                                    {DurationText(Options.timeLimitMs.value_or(0))}));
            break;
        default:
            NoteStopReason(StopReason::FrameLimit);
            AppendStatus("Risk of overflow; stopping...");
            break;
    }
    StopButtonClick();
}

void TMainForm::FrameDoneMessage(uint32_t samples, uint32_t ticks) {
    const auto next = NextThroughput(Throughput, FirstRateSample, samples, ticks, CounterFrequency);
    if (!next) return;
    Throughput = *next;
    FirstRateSample = false;
}

void TMainForm::SaveProgressMessage(uint32_t done, uint32_t total) {
    saveProgress_ = {done, total};
    SetReport(4, SaveProgressText(done, total));
}

void TMainForm::LogStatus(const std::string& text) {
    AppendStatus(text);
    controls_.StatusList.Select(controls_.StatusList.Count() - 1);
}

void TMainForm::AppendStatus(const std::string& text) {
    controls_.StatusList.Add(text);
}

void TMainForm::SetReport(int line, const std::string& text) {
    controls_.RepLabel[static_cast<size_t>(line)]->SetText(text);
}

std::optional<RunProgress> TMainForm::Progress() const {
    if (!run_) return std::nullopt;
    RunProgress progress;
    progress.saving = !RunInProgress();
    progress.framesSaved = saveProgress_.first;
    progress.framesToSave = saveProgress_.second;
    progress.elapsedSeconds = run_->ElapsedSeconds();
    progress.samplesKept = run_->SamplesKept();
    progress.framesLost = run_->FramesFailedSoFar();
    progress.streamed = streamed_;
    progress.memoryHeld = uint64_t{run_->LiveBuffers()} * FrameBuffer::BlockBytes(FramePoints);
    if (runFrameLimit_ != UINT32_MAX) {
        progress.frameLimitBytes = uint64_t{runFrameLimit_} * FrameBuffer::BlockBytes(FramePoints);
    }
    progress.sampleLimit = Options.sampleLimit;
    if (Options.timeLimitMs)
        progress.timeLimitSeconds = static_cast<double>(*Options.timeLimitMs) / 1000.0;
    return progress;
}

bool TMainForm::RunInProgress() const {
    return controls_.StopButton.Enabled();
}

void TMainForm::AllocFailedMessage(uint32_t buffersMade) {
    if (!run_) return;  // a start that failed for it has said so already
    NoteStopReason(StopReason::OutOfMemory);
    AppendStatus(Substitute("Out of memory for frame buffers after %1 buffers; stopping...",
                            {std::to_string(buffersMade)}));
    StopButtonClick();
}

void TMainForm::SaveFailedMessage(uint32_t stage, uint32_t systemError) {
    saveFailureLogged_ = true;
    fileRewritten_ = static_cast<SaveStage>(stage) != SaveStage::Create;
    streamWriteFailed_ = streamed_ && static_cast<SaveStage>(stage) == SaveStage::Write;
    if (streamed_ && RunInProgress()) {
        // A streamed file holds every whole frame written before the failure; the run can
        // go no further.
        NoteStopReason(StopReason::WriteFailed);
        LogStatus(
            Substitute("Writing the capture file %1 failed: %2. It holds the frames "
                       "written until then; stopping...",
                       {CaptureFileText(), CaptureFile::ErrorText(systemError)}));
        StopButtonClick();
        return;
    }
    if (CaptureFileName.empty()) {
        LogStatus("No capture file was given on the command line; the capture was not saved.");
        return;
    }
    const std::string reason = CaptureFile::ErrorText(systemError);
    switch (static_cast<SaveStage>(stage)) {
        case SaveStage::Create:
            LogStatus(Substitute("Cannot open the capture file %1: %2. The capture was not saved.",
                                 {CaptureFileText(), reason}));
            break;
        case SaveStage::Write:
            LogStatus(Substitute("Writing the capture file %1 failed: %2. The file is incomplete.",
                                 {CaptureFileText(), reason}));
            break;
        default:
            LogStatus(
                Substitute("Closing the capture file %1 failed: %2. The file may be incomplete.",
                           {CaptureFileText(), reason}));
            break;
    }
}

void TMainForm::BoardSilentMessage(uint32_t silentMs, uint32_t lastError) {
    NoteStopReason(StopReason::BoardSilent);
    AppendStatus(
        Substitute("No frame could be read for %1 s (last error #%2); stopping...",
                   {SecondsText(silentMs), std::to_string(static_cast<int32_t>(lastError))}));
    StopButtonClick();
}

void TMainForm::ClockWaitMessage(uint32_t waitedMs) {
    if (!RunInProgress()) return;
    AppendStatus(Substitute("The board is waiting for its external clock: no sample for %1 s.",
                            {SecondsText(waitedMs)}));
}

void TMainForm::DiskTooSlowMessage(uint32_t framesWaiting) {
    if (!RunInProgress()) return;
    NoteStopReason(StopReason::DiskTooSlow);
    const uint64_t mebibytes = uint64_t{framesWaiting} * FramePoints * 2 >> 20;
    AppendStatus(
        Substitute("The disk cannot keep up with the board (%1 MiB waiting to be "
                   "written); stopping...",
                   {std::to_string(mebibytes)}));
    StopButtonClick();
}

void TMainForm::TerminationRequested() {
    NoteStopReason(StopReason::Signal);
    StopButtonClick();
}

std::string TMainForm::CaptureFileText() const {
    return '"' + CaptureFileName + '"';
}

void TMainForm::EnableRunControls(bool enabled) {
    controls_.DetectButton.SetEnabled(enabled);
    controls_.DeviceList.SetEnabled(enabled);
    controls_.StartInButton.SetEnabled(enabled);
}

void TMainForm::StartRun() {
    controls_.StatusList.Clear();
    LogStatus("Starting...");
    EnableRunControls(false);
    for (int line = 0; line <= 4; ++line) SetReport(line, std::string());  // RepLabel5 stays
    saveFailureLogged_ = false;
    fileRewritten_ = false;
    streamed_ = false;
    streamWriteFailed_ = false;
    stopReason_ = StopReason::Unknown;
    saveProgress_ = {};
    if (!Options.captureFolder.empty() && !TakeNewCaptureFile()) {
        EndStart();
        return;
    }
    RunLimits limits = Limits;
    // A streamed run needs no memory per frame, so only a limit asked for applies.
    if (Options.stream) limits.frameLimit = UINT32_MAX;
    if (Options.frameLimit) limits.frameLimit = *Options.frameLimit;
    run_ = std::make_unique<CaptureRun>(library_, DeviceIndex, CaptureFileName, port_, limits);
    run_->EndAt(Options.sampleLimit, Options.timeLimitMs);
    runFrameLimit_ = limits.frameLimit;
    if (Options.stream && !CaptureFileName.empty()) {
        run_->StreamToFile(static_cast<uint32_t>(std::lround(Options.syncSeconds * 1000.0)));
    }
    if (!OpenCaptureFile()) {
        EndStart();
        return;
    }
    FirstRateSample = true;
    const CaptureRun::StartResult started = run_->Start(*this);
    streamed_ = run_->Streaming();
    // A streamed run has emptied its file already: a sidecar of an earlier capture there no
    // longer describes it.
    if (streamed_) RemoveSidecar();
    if (started != CaptureRun::StartResult::Started) {
        LogStatus(StartFailureText(started) + " The run is not started.");
        EndStart();
        return;
    }
    controls_.DTCTime.Start();
    LogStatus("Started DTC Poll");
    controls_.StopButton.SetEnabled(true);
    LogStatus("Started.");
}

bool TMainForm::TakeNewCaptureFile() {
    try {
        CaptureFileName =
            CaptureFolder(Options.captureFolder).NewCapture(std::chrono::system_clock::now());
        return true;
    } catch (const std::runtime_error& error) {
        LogStatus(std::string("Cannot start: ") + error.what() + ". The run is not started.");
        return false;
    }
}

bool TMainForm::OpenCaptureFile() {
    // Without a path the run goes on unsaved, and its stop says so.
    if (CaptureFileName.empty()) return true;
    const uint32_t error = run_->OpenCaptureFile();
    if (error == 0) return true;
    const std::string cannot = Substitute("Cannot open the capture file %1: %2.",
                                          {CaptureFileText(), CaptureFile::ErrorText(error)});
    if (!RunWithoutCaptureFile) {
        LogStatus(cannot + " The run is not started.");
        return false;
    }
    LogStatus(cannot + " This run's capture will not be saved.");
    return true;
}

std::string TMainForm::StartFailureText(CaptureRun::StartResult result) const {
    switch (result) {
        case CaptureRun::StartResult::ThreadRefused:
            return Substitute("Cannot create a worker thread: %1.", {run_->StartFailure()});
        case CaptureRun::StartResult::OutOfMemory:
            return Substitute("Out of memory for frame buffers after %1 buffers.",
                              {std::to_string(run_->BuffersMade())});
        case CaptureRun::StartResult::BuffersTimedOut:
            return Substitute("Write Thread did not allocate its buffers within %1 ms.",
                              {std::to_string(Limits.buffersMs)});
        case CaptureRun::StartResult::Started:
            break;
    }
    return {};
}

void TMainForm::EndStart() {
    if (run_) {
        run_->Abandon();
        threadsLeftRunning_ = threadsLeftRunning_ || run_->Stranded();
        run_.reset();  // closes the capture file, removing it if this run made it
    }
    lastOutcome_ = RunOutcome::NotSaved;
    EnableRunControls(true);
    controls_.StartInButton.SetVisible(true);
}

void TMainForm::StopRun() {
    LogStatus("Stopping...");
    controls_.StopButton.SetEnabled(false);
    controls_.DTCTime.Stop();
    LogStatus("Stopped DTC poll...");
    // Whatever else stops a run names itself first; otherwise the user pressed Stop.
    NoteStopReason(StopReason::ClosedByUser);
    run_->Stop(*this);
    NoteSaveOutcome();
    DescribeRun();
    threadsLeftRunning_ = threadsLeftRunning_ || run_->Stranded();
    run_.reset();
    EnableRunControls(true);
    controls_.StartInButton.SetVisible(true);
    LogStatus("Stopped.");
}

void TMainForm::OnStep(Step step) {
    static const std::map<Step, const char*> kLines = {
        {Step::SettingClocks, "Setting Clocks"},
        {Step::OpeningStream, "StreamOpen"},
        {Step::CreatingWriteThread, "Creating Write Thread"},
        {Step::CreatingReadThread, "Creating Read Thread"},
        {Step::CreatingStreamThread, "Creating \"Stream\" Thread"},
        {Step::WaitingForBuffers, "Waiting for Write Thread to allocate buffers"},
        {Step::BuffersReady, "Done Waiting for Write Thread to allocate buffers"},
        {Step::ResumingStreamThread, "Resuming StreamThread"},
        {Step::StreamThreadResumed, "Done Resuming StreamThread"},
        {Step::PreflushingReadThread, "Preflushing read thread..."},
        {Step::TerminatingReadThread, "Terminating read thread..."},
        {Step::StrobingReadThread, "Strobing read thread..."},
        {Step::WaitingForReadThread, "Waiting for read thread to flush..."},
        {Step::ReadThreadFlushed, "Preflushed read thread."},
        {Step::StoppingStreamThread, "Stopping stream thread..."},
        {Step::TerminatingStreamThread, "Terminating stream thread..."},
        {Step::WaitingForStreamThread, "Waiting for stream thread to close..."},
        {Step::FreeingStreamThread, "Freeing stream thread..."},
        {Step::StoppingClocks, "Stopping clocks..."},
        {Step::ClosingStream, "Closing stream process..."},
        {Step::StoppingWriteThread, "Stopping write thread..."},
        {Step::StoppingReadThread, "Stopping read thread..."},
    };
    LogStatus(kLines.at(step));
}

void TMainForm::OnInputClock(double readHz) {
    if (readHz != 0.0) {
        // Nearest integer, ties to even: the rounding mode is left at its default.
        LogStatus(Substitute("Clocks = %1 Hz", {std::to_string(std::llrint(readHz))}));
    } else {
        LogStatus("Input Clock: External");
    }
}

void TMainForm::WhileWaiting() {
    // The save progress and the other messages show while the collector writes the file.
    controls_.Events.DispatchPending();
}

void TMainForm::OnLeftRunning(Worker worker, uint32_t limitMs) {
    LogStatus(Substitute("%1 thread did not end within %2 ms; it is left running.",
                         {WorkerName(worker), std::to_string(limitMs)}));
}

void TMainForm::OnCollectorStalled(uint32_t stallMs) {
    LogStatus(
        Substitute("Read thread made no progress for %1 ms; going on without it. The "
                   "capture file may be incomplete.",
                   {std::to_string(stallMs)}));
}

void TMainForm::OnWorkerFailed(Worker worker, const std::string& reason) {
    LogStatus(Substitute("%1 thread ended by an error: %2", {WorkerName(worker), reason}));
}

void TMainForm::OnDeviceCallFailed(const std::string& function, uint32_t code) {
    LogStatus(Substitute("%1 failed with error #%2.",
                         {function, std::to_string(static_cast<int32_t>(code))}));
}

std::string TMainForm::WorkerName(Worker worker) {
    switch (worker) {
        case Worker::Write:
            return "Write";
        case Worker::Read:
            return "Read";
        case Worker::Stream:
            break;
    }
    return "Stream";
}

void TMainForm::NoteSaveOutcome() {
    const TReadThread::SaveResult result = run_->SaveResult();
    // A run stopped because its disk fell behind lost what the board went on sending.
    const bool cutShort = stopReason_ == StopReason::DiskTooSlow;
    const RunRecord record = run_->Record();
    if (!record.stalledSinceUtc.empty()) {
        LogStatus(
            Substitute("The board stopped delivering at %1: a frame read never returned "
                       "(%2 frames read).",
                       {record.stalledSinceUtc, std::to_string(record.framesRead)}));
    }
    if (result == TReadThread::SaveResult::Saved) {
        // As the closing lines count them: the acquisition thread's own record decides, so
        // that a read failing at the very moment of the stop cannot tell two stories.
        lastOutcome_ =
            !RunLostFrames(record) && !cutShort ? RunOutcome::Saved : RunOutcome::SavedWithLosses;
        return;
    }
    if (StreamedFileKept(result)) {
        lastOutcome_ = RunOutcome::SavedWithLosses;
        return;
    }
    lastOutcome_ = RunOutcome::NotSaved;
    if (result == TReadThread::SaveResult::Pending) {
        // The collector was given up on but lives on: it may yet finish the file.
        LogStatus(
            Substitute("The read thread is still running and may still write the capture "
                       "file %1; it may be incomplete.",
                       {CaptureFileText()}));
    } else if (!saveFailureLogged_) {
        // A failed create or write has said so already, with the reason.
        LogStatus(Substitute("The capture file %1 was not saved.", {CaptureFileText()}));
    }
}

bool TMainForm::StreamedFileKept(TReadThread::SaveResult result) const {
    // A write that failed while streaming leaves the file with the whole frames written
    // before it: a capture cut short, not a lost one.
    return streamed_ && result == TReadThread::SaveResult::Failed && streamWriteFailed_;
}

void TMainForm::NoteStopReason(StopReason reason) {
    if (stopReason_ == StopReason::Unknown) stopReason_ = reason;
}

void TMainForm::DescribeRun() {
    lastSidecar_.clear();
    RunRecord record = run_->Record();
    record.digirecVersion = DIGIREC_VERSION;
    const size_t slash = CaptureFileName.find_last_of("/\\");
    record.captureFile =
        slash == std::string::npos ? CaptureFileName : CaptureFileName.substr(slash + 1);
    record.stopReason = stopReason_;
    record.simulated = Options.simulated;
    record.deviceLibrary = Options.deviceLibrary;
    record.simulationSettings = Options.simulationSettings;
    lastRecord_ = record;
    if (!CaptureHasSidecar()) return;
    const TReadThread::SaveResult result = run_->SaveResult();
    const bool saved = result == TReadThread::SaveResult::Saved || StreamedFileKept(result);
    // An earlier capture's sidecar does not describe the file once this run has rewritten it.
    if (!(saved && Options.sidecar) && (saved || fileRewritten_)) RemoveSidecar();
    if (saved && Options.sidecar) WriteSidecar(record);
}

void TMainForm::WriteSidecar(const RunRecord& record) {
    const std::string path = Sidecar::PathFor(CaptureFileName);
    // As durable as the capture it describes: made to reach the disk only when the run was
    // asked to make its capture durable (--sync). Otherwise flushing it would, on common
    // file systems, force the whole capture out to the disk at every stop.
    const std::string problem =
        Sidecar::Write(path, record, Options.stream && Options.syncSeconds > 0);
    if (problem.empty()) {
        lastSidecar_ = path;
        return;
    }
    const std::string text = Substitute(
        "Cannot write the sidecar \"%1\": %2. The capture file is not affected.", {path, problem});
    LogStatus(text);
    std::fprintf(stderr, "digirec: %s\n", text.c_str());
    // Better none than one that describes an earlier capture.
    RemoveSidecar();
}

void TMainForm::RemoveSidecar() {
    if (!CaptureHasSidecar()) return;
    const std::string path = Sidecar::PathFor(CaptureFileName);
    const uint32_t error = platform::AtomicFile::Remove(path);
    if (error == 0) return;
    const std::string text = Substitute(
        "Cannot remove the sidecar \"%1\" of an earlier capture: %2. It does not describe "
        "the capture file now; remove it before using verify or export.",
        {path, platform::ErrorText(error)});
    LogStatus(text);
    std::fprintf(stderr, "digirec: %s\n", text.c_str());
}

bool TMainForm::CaptureHasSidecar() const {
    platform::FileKind kind = platform::FileKind::Missing;
    return !CaptureFileName.empty() &&
           (platform::KindOf(CaptureFileName, kind) != 0 || kind != platform::FileKind::Other);
}

void TMainForm::AbandonRun() {
    abandoned_ = true;
    if (!run_) return;
    // The user chose to close without stopping: nothing is written for this run, and no
    // thread may outlive the window while still posting to it (the port drops their posts
    // from the window's destruction on).
    controls_.DTCTime.Stop();
    controls_.StopButton.SetEnabled(false);
    run_->Abandon();
    threadsLeftRunning_ = threadsLeftRunning_ || run_->Stranded();
    lastOutcome_ = RunOutcome::NotSaved;
    run_.reset();
}

void TMainForm::TerminateStreamThread() {
    if (run_) run_->TerminateStreamThread();
}
