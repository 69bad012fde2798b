/*
 * Runs captures from the window: it detects the boards, starts and stops a RunSession, and turns
 * what the worker threads post into log lines, report lines and events. The posts arrive at
 * DispatchMessage(), which unpacks each and hands it to its handler; a handler that has to end the
 * run calls StopButtonClick(). The Stop button is the state they share: enabled means that a run
 * is in progress, which is what RunInProgress() reads. StartRun() enables it only once the session
 * has started, and StopRun() disables it before it waits, as messages can be handled during either
 * wait.
 */
#include "form/TMainForm.h"

#include <string>
#include <utility>
#include <vector>

#include "capture/CaptureFile.h"
#include "capture/Messages.h"
#include "description/DurationText.h"
#include "description/GroupedDigits.h"
#include "device/BoardDetection.h"
#include "device/DeviceLibrary.h"
#include "form/BoardLine.h"
#include "form/GuardedCall.h"
#include "form/LogText.h"
#include "form/Readouts.h"
#include "platform/PerformanceCounter.h"

namespace {

//! The caption of the box that says why a start failed.
constexpr const char* kStartFailedCaption = "Start Failed";

}  // namespace

TMainForm::TMainForm(DeviceLibrary& library, std::string captureFile, const FormControls& controls)
    : library_(library),
      controls_(controls),
      commandLineCaptureFile_(std::move(captureFile)),
      log_(controls.StatusList, controls.Events),
      port_(platform::MessagePort::Create(&controls.Messages)) {}

TMainForm::~TMainForm() {
    // From here on the workers' posts go nowhere.
    port_->Detach();
    // A form destroyed in the middle of a run (never closed through the close query) still
    // ends the run's threads rather than leave them on freed memory; nothing is written.
    AbandonSession();
    // Comes after the session has been ended, as it can wait up to RunEvents::FinishMs for the
    // reader. What could not be written goes through Problem(), which reaches the error output as
    // well as the log.
    if (const std::string problem = events_.Finish(); !problem.empty()) log_.Problem(problem);
}

bool TMainForm::Guarded(const std::function<void()>& handler) {
    return GuardedCall(controls_.Boxes, handler);
}

// The order carries the start: detection fills the list and picks its first board, a board given
// in the options replaces that choice, and the event stream has to be open before
// StartButtonClick(), or the run's start line would be missed.
void TMainForm::FormCreate() {
    CaptureFileName = commandLineCaptureFile_;
    CounterFrequency = platform::QueryPerformanceFrequency();
    // Calls into the device library that may never return: until the run is going, a
    // termination request ends the program, saying which of them it waited for.
    if (Termination) Termination->WaitingFor("the device library's board list (GetDevices)");
    DetectButtonClick();
    SelectChosenBoard();
    if (!OpenEvents()) return;
    if (Termination) Termination->WaitingFor("the board to start the run");
    StartButtonClick();
    if (Termination) Termination->WaitingFor("");
}

void TMainForm::FormShown() {
    shown_ = true;
    if (unshownFailures_.empty()) return;
    // A moved-from string holds an unspecified value, so clear() has to follow; otherwise a second
    // showing could bring the same text again.
    const std::string text = std::move(unshownFailures_);
    unshownFailures_.clear();
    controls_.Boxes.Error(kStartFailedCaption, text);
}

void TMainForm::LibraryFailed(const std::string& reason) {
    LogStatus(reason);
    ShowStartFailure(reason);
}

void TMainForm::StartFailed(const std::string& text) {
    LogError(text);
    ShowStartFailure(text);
}

// Shows a box only once the window is up. Failures from FormCreate() are gathered until then with
// an empty line between them, so two of them make one box in FormShown() and not two.
void TMainForm::ShowStartFailure(const std::string& text) {
    if (!FailedStartBoxes) return;
    if (shown_) {
        controls_.Boxes.Error(kStartFailedCaption, text);
        return;
    }
    if (!unshownFailures_.empty()) unshownFailures_ += "\n\n";
    unshownFailures_ += text;
}

void TMainForm::SelectChosenBoard() {
    if (!Options.board) return;
    // Drops the first board that detection selected. If no line has the index asked for, the
    // selection stays empty and DeviceListClick() sets DeviceIndex to -1, so the run does not
    // start on another board.
    controls_.DeviceList.Select(-1);
    for (size_t line = 0; line < boards_.size(); ++line) {
        if (static_cast<int32_t>(boards_[line].index) == *Options.board) {
            controls_.DeviceList.Select(static_cast<int>(line));
        }
    }
    DeviceListClick();
}

bool TMainForm::OpenEvents() {
    if (Options.events.empty()) return true;
    const std::string problem = events_.Open(Options.events);
    if (problem.empty()) return true;
    // A program that follows the run would wait for lines that never come.
    LogError(problem + ". The run is not started.");
    if (Termination) Termination->WaitingFor("");
    return false;
}

bool TMainForm::FormCloseQuery() {
    if (!controls_.StopButton.Enabled()) return true;
    // The box keeps events flowing: the run goes on, and may even stop by itself, meanwhile.
    switch (controls_.Boxes.Question("Stop?", "Stop before closing?",
                                     MessageBoxes::Yes | MessageBoxes::No | MessageBoxes::Cancel,
                                     MessageBoxes::Yes)) {
        case MessageBoxes::Yes:
            // If the run stopped by itself while the box was up, the button is disabled by now and
            // this call does nothing.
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
    boards_ = DetectBoards(library_);
    controls_.DeviceList.Clear();
    // Lines go in by the order of boards_, because DeviceListClick() uses the line number as an
    // index into it.
    for (const DetectedBoard& board : boards_) controls_.DeviceList.Add(BoardLine(board));
    if (!boards_.empty()) controls_.DeviceList.Select(0);
    DeviceListClick();
}

void TMainForm::DeviceListClick() {
    const int line = controls_.DeviceList.Selected();
    const bool listed = line >= 0 && static_cast<size_t>(line) < boards_.size();
    DeviceIndex = listed ? static_cast<int32_t>(boards_[static_cast<size_t>(line)].index) : -1;
}

void TMainForm::StartButtonClick() {
    if (CaptureRun::EarlierThreadsRunning()) {
        StartFailed(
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
    // Makes repeated stops harmless: a limit, a failure and a click may all ask for one, and those
    // after the first find the button disabled by StopRun(). It also guards StopRun(), which uses
    // session_ unchecked.
    if (!controls_.StopButton.Enabled()) return;
    StopRun();
}

// Each tick refreshes the throughput line, feeds the event stream and then looks for two reasons
// to stop. Progress() is read once at the top, so the count shown while waiting for a trigger and
// the event line come from the same reading.
void TMainForm::DTCTimeTimer() {
    const std::optional<RunProgress> progress = Progress();
    // While the run waits for its trigger, the samples go by unkept: how many is the news.
    SetReport(ReportLine::Throughput, progress && progress->waitingForTrigger
                                          ? WaitingForTriggerText(progress->samplesSeen)
                                          : ThroughputText(Throughput));
    if (progress && events_.IsOpen()) events_.Tick(*progress);
    // Input bit 0: the board has sent everything.
    if (session_ && session_->TransmissionComplete()) {
        AppendStatus("Data transmission complete, stopping...");
        StopButtonClick();
        return;
    }
    // The acquisition thread ends the run at its time limit between reads; a read that
    // blocks or never returns leaves that to the computer's clock, here.
    if (RunInProgress() && session_ && session_->TimeLimitPassed()) {
        // Takes the same path as the thread's own message. If that one still arrives,
        // FrameLimitMessage() finds the run ended and ignores it, so the limit is logged once.
        FrameLimitMessage(msg::LimitReached{RunLimit::Time});
    }
}

void TMainForm::DispatchMessage(uint32_t message, uint32_t wParam, uint32_t lParam) {
    switch (message) {
        case UM_FRAMEERROR:
            return FrameErrorMessage(msg::FrameError::From(wParam, lParam));
        case UM_FRAMELIMIT:
            return FrameLimitMessage(msg::LimitReached::From(wParam, lParam));
        case UM_FRAMEDONE:
            return FrameDoneMessage(msg::FrameDone::From(wParam, lParam));
        case UM_SAVEPROGRESS:
            return SaveProgressMessage(msg::SaveProgress::From(wParam, lParam));
        case UM_ALLOCFAILED:
            return AllocFailedMessage(msg::AllocFailed::From(wParam, lParam));
        case UM_SAVEFAILED:
            return SaveFailedMessage(msg::SaveFailed::From(wParam, lParam));
        case UM_BOARDSILENT:
            return BoardSilentMessage(msg::BoardSilent::From(wParam, lParam));
        case UM_DISKTOOSLOW:
            return DiskTooSlowMessage(msg::DiskTooSlow::From(wParam, lParam));
        case UM_CLOCKWAIT:
            return ClockWaitMessage(msg::ClockWait::From(wParam, lParam));
        case UM_SEGMENT:
            return SegmentMessage(msg::Segment::From(wParam, lParam));
        case UM_TRIGGERED:
            return TriggeredMessage(msg::Triggered::From(wParam, lParam));
        default:
            break;
    }
}

void TMainForm::FrameErrorMessage(const msg::FrameError& m) {
    // Shown as it comes; whether it cost the capture a frame the run's record says at the stop.
    SetReport(ReportLine::FrameError, FrameErrorText(m.frameIndex, m.errorCode));
    events_.Loss(m.frameIndex, m.errorCode);
}

// A message can be handled after the run it belongs to has ended. The sample, time and stop
// trigger cases return then, before they note a reason or log a line.
void TMainForm::FrameLimitMessage(const msg::LimitReached& m) {
    switch (m.limit) {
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
        case RunLimit::StopTrigger:
            if (!RunInProgress()) return;
            NoteStopReason(StopReason::StopTrigger);
            AppendStatus(StopTriggerText());
            break;
        default:
            NoteStopReason(StopReason::FrameLimit);
            AppendStatus("Risk of overflow; stopping...");
            break;
    }
    StopButtonClick();
}

std::string TMainForm::StopTriggerText() const {
    const std::optional<TriggerRecord> trigger = session_ ? session_->Trigger() : std::nullopt;
    return Substitute("Stop trigger %1 met; stopping...",
                      {trigger ? trigger->stopCondition : std::string()});
}

// The message only says that there is something to tell; the facts come from the session's record.
// Without a record, or without a place for the sample in the file, nothing is logged or posted.
void TMainForm::TriggeredMessage(const msg::Triggered& /*m*/) {
    const std::optional<TriggerRecord> trigger =
        session_ ? session_->TriggerToTell() : std::nullopt;
    if (!trigger || !trigger->sampleInFile) return;
    // Each event of a run with --rearm is a segment of its own, named by its number.
    const std::string where =
        trigger->event > 0
            ? Substitute("event %1 (%2)", {GroupedDigits(trigger->event),
                                           FileNameOf(session_->SegmentFile(trigger->event))})
            : std::string("the capture");
    AppendStatus(
        Substitute("Triggered on %1 at %2: sample %3 of %4, after %5 samples "
                   "kept before it.",
                   {trigger->condition, trigger->utc, GroupedDigits(*trigger->sampleInFile), where,
                    GroupedDigits(trigger->preTriggerKept)}));
    if (!events_.IsOpen()) return;
    EventLines::Trigger event;
    event.condition = trigger->condition;
    event.sampleInFile = *trigger->sampleInFile;
    event.utc = trigger->utc;
    event.preTriggerKept = trigger->preTriggerKept;
    // Event number 0 means that the trigger belongs to the capture as a whole; the event line then
    // keeps its event and file fields as they were made.
    if (trigger->event > 0) {
        event.event = trigger->event;
        event.file = FileNameOf(session_->SegmentFile(trigger->event));
    }
    events_.Triggered(event);
}

// NextThroughput() works from the last value, the samples and ticks of this message, and the
// counter's frequency. When it gives no value, both fields stay as they are, so the next message
// still counts as the first if none has been accepted yet.
void TMainForm::FrameDoneMessage(const msg::FrameDone& m) {
    const auto next =
        NextThroughput(Throughput, FirstRateSample, m.samples, m.ticks, CounterFrequency);
    if (!next) return;
    Throughput = *next;
    FirstRateSample = false;
}

void TMainForm::SaveProgressMessage(const msg::SaveProgress& m) {
    if (session_) session_->NoteSaveProgress(m.done, m.total);
    SetReport(ReportLine::SaveProgress, SaveProgressText(m.done, m.total));
}

void TMainForm::LogStatus(const std::string& text) {
    log_.Status(text);
}

void TMainForm::AppendStatus(const std::string& text) {
    log_.Append(text);
}

void TMainForm::LogError(const std::string& text, bool select) {
    log_.Error(text, select);
}

void TMainForm::SetErrorOutput(RunLog::ErrorOutput output, bool everyError) {
    log_.SetErrorOutput(std::move(output), everyError);
}

void TMainForm::SetReport(ReportLine line, const std::string& text) {
    controls_.RepLabel[static_cast<size_t>(line)]->SetText(text);
}

std::optional<RunProgress> TMainForm::Progress() const {
    if (!session_) return std::nullopt;
    // The argument tells the session whether the run is over, by the Stop button: true from the
    // moment StopRun() disables it, even while threads still finish.
    return session_->Progress(!RunInProgress());
}

TMainForm::RunOutcome TMainForm::LastRunOutcome() const {
    return session_ ? session_->RunOutcome() : RunOutcome::None;
}

const std::optional<RunRecord>& TMainForm::LastRunRecord() const {
    static const std::optional<RunRecord> kNone;
    return session_ ? session_->Record() : kNone;
}

const std::string& TMainForm::LastSidecar() const {
    static const std::string kNone;
    return session_ ? session_->Sidecar() : kNone;
}

// Names the files by the segments made. With 12 made and 4 let go, the text is "12 segments, ",
// the path of segment 1, " to ", the file name alone of segment 12, and " (4 let go)". With none
// made it is the capture file name.
std::string TMainForm::LastCaptureFilesText() const {
    const SegmentSeries::Counts counts =
        session_ ? session_->SegmentCounts() : SegmentSeries::Counts{};
    if (counts.made == 0) return CaptureFileName;
    std::string text = counts.made == 1
                           ? "1 segment, " + session_->SegmentFile(1)
                           : GroupedDigits(counts.made) + " segments, " + session_->SegmentFile(1) +
                                 " to " + FileNameOf(session_->SegmentFile(counts.made));
    if (counts.letGo > 0) text += " (" + GroupedDigits(counts.letGo) + " let go)";
    return text;
}

// False until StartRun() is nearly done, and during the whole of the session's Stop(), though
// threads may be running then. Handlers that test it therefore ignore what arrives in those waits.
bool TMainForm::RunInProgress() const {
    return controls_.StopButton.Enabled();
}

void TMainForm::AllocFailedMessage(const msg::AllocFailed& m) {
    if (!session_ || !session_->Live()) return;  // a start that failed for it has said so already
    NoteStopReason(StopReason::OutOfMemory);
    LogError(Substitute("Out of memory for frame buffers after %1 buffers; stopping...",
                        {std::to_string(m.buffersMade)}),
             false);
    StopButtonClick();
}

// The session's answer decides between two outcomes: true means a streamed run that must stop now,
// false a failure that is only logged, worded by its stage.
void TMainForm::SaveFailedMessage(const msg::SaveFailed& m) {
    if (session_ && session_->NoteSaveFailure(m.stage, RunInProgress())) {
        // A streamed file holds every whole frame written before the failure; the run can
        // go no further.
        LogError(
            Substitute("Writing the capture file %1 failed: %2. It holds the frames "
                       "written until then; stopping...",
                       {log_.CaptureFileText(), CaptureFile::ErrorText(m.systemError)}));
        StopButtonClick();
        return;
    }
    LogSaveFailure(m.stage, m.systemError);
}

// What the log says about the file depends on the stage: not saved if it could not be opened,
// incomplete if a write failed, perhaps incomplete if closing failed. A run without a file name is
// told apart first, as there is no path to put in those lines.
void TMainForm::LogSaveFailure(SaveStage stage, uint32_t systemError) {
    if (CaptureFileName.empty()) {
        LogError("No capture file was given on the command line; the capture was not saved.");
        return;
    }
    const std::string file = log_.CaptureFileText();
    const std::string reason = CaptureFile::ErrorText(systemError);
    switch (stage) {
        case SaveStage::Create:
            LogError(Substitute("Cannot open the capture file %1: %2. The capture was not saved.",
                                {file, reason}));
            break;
        case SaveStage::Write:
            LogError(Substitute("Writing the capture file %1 failed: %2. The file is incomplete.",
                                {file, reason}));
            break;
        default:
            LogError(
                Substitute("Closing the capture file %1 failed: %2. The file may be incomplete.",
                           {file, reason}));
            break;
    }
}

void TMainForm::BoardSilentMessage(const msg::BoardSilent& m) {
    NoteStopReason(StopReason::BoardSilent);
    LogError(
        Substitute("No frame could be read for %1 s (last error #%2); stopping...",
                   {SecondsText(m.silentMs), std::to_string(static_cast<int32_t>(m.lastError))}),
        false);
    StopButtonClick();
}

void TMainForm::ClockWaitMessage(const msg::ClockWait& m) {
    if (!RunInProgress()) return;
    AppendStatus(Substitute("The board is waiting for its external clock: no sample for %1 s.",
                            {SecondsText(m.waitedMs)}));
}

// Called by DispatchMessage() for posted messages and by StopRun() for the segments told at the
// stop, where the Stop button is already disabled.
void TMainForm::SegmentMessage(const msg::Segment& m) {
    if (!session_) return;
    const std::string file = FileNameOf(session_->SegmentFile(m.index));
    switch (m.event) {
        case SegmentEvent::Closed: {
            // An entry can be missing; the log then says 0 samples, and no event line goes out.
            const std::optional<SegmentEntry> entry = session_->Segment(m.index);
            AppendStatus(Substitute("Closed segment %1: %2 samples.",
                                    {file, GroupedDigits(entry ? entry->samples : 0)}));
            if (entry) events_.SegmentClosed(file, m.index, entry->samples, entry->checksum);
            break;
        }
        case SegmentEvent::LetGoToKeep:
            AppendStatus(Substitute("Removed segment %1 to keep the newest %2.",
                                    {file, GroupedDigits(Options.split.keep.value_or(0))}));
            break;
        case SegmentEvent::LetGoForSpace:
            AppendStatus(Substitute("Removed segment %1 to leave %2 free on the disk.",
                                    {file, BinaryBytesText(session_->KeepFreeBytes())}));
            break;
        case SegmentEvent::Problem:
            for (const std::string& problem : session_->TakeSegmentProblems()) {
                LogError(problem, false);
            }
            break;
        case SegmentEvent::LowDiskSpace:
            if (!RunInProgress()) return;
            NoteStopReason(StopReason::DiskSpace);
            LogError(Substitute("The disk is down to the %1 of free space the run leaves; "
                                "stopping...",
                                {BinaryBytesText(session_->KeepFreeBytes())}),
                     false);
            StopButtonClick();
            break;
    }
}

void TMainForm::DiskTooSlowMessage(const msg::DiskTooSlow& m) {
    if (!RunInProgress()) return;
    NoteStopReason(StopReason::DiskTooSlow);
    // Multiplication binds tighter than the shift, so the byte count comes first and is then
    // divided by 1 048 576, rounded down: 1 572 864 bytes show as 1 MiB. Widening framesWaiting
    // before multiplying keeps the product from overflowing 32 bits.
    const uint64_t mebibytes = uint64_t{m.framesWaiting} * FramePoints * 2 >> 20;
    LogError(Substitute("The disk cannot keep up with the board (%1 MiB waiting to be "
                        "written); stopping...",
                        {std::to_string(mebibytes)}),
             false);
    StopButtonClick();
}

void TMainForm::TerminationRequested() {
    NoteStopReason(StopReason::Signal);
    StopButtonClick();
}

// Disabled from a start to its stop or failure, so that the board list, and DeviceIndex with it,
// cannot be changed by the user under a run and no second start can be pressed.
void TMainForm::EnableRunControls(bool enabled) {
    controls_.DetectButton.SetEnabled(enabled);
    controls_.DeviceList.SetEnabled(enabled);
    controls_.StartInButton.SetEnabled(enabled);
}

void TMainForm::StartRun() {
    controls_.StatusList.Clear();
    LogStatus("Starting...");
    EnableRunControls(false);
    // A new run starts with clear report lines; the last one stays as it is.
    for (size_t line = 0; line + 1 < kReportLineCount; ++line) {
        controls_.RepLabel[line]->SetText(std::string());
    }
    // The last session is ended before the assignment below destroys it, and any thread it left
    // behind is noted in threadsLeftRunning_.
    AbandonSession();
    session_ = std::make_unique<RunSession>(library_, DeviceIndex, CaptureFileName, Options, Limits,
                                            port_);
    // Who the board is was asked at its detection; the start asks the library nothing more.
    for (const DetectedBoard& board : boards_) {
        if (static_cast<int32_t>(board.index) == DeviceIndex)
            session_->DescribeBoard(board.identity);
    }
    if (!Options.captureFolder.empty()) {
        if (const std::string problem = session_->TakeNewCaptureFile(); !problem.empty()) {
            StartFailed("Cannot start: " + problem + ". The run is not started.");
            EndStart();
            return;
        }
        CaptureFileName = session_->CaptureFile();
    }
    // Has to be set before OpenCaptureFile(), whose failure text quotes the path through the log.
    log_.captureFile = CaptureFileName;
    // A name made for this run: the log says where its capture goes.
    if (!Options.captureFolder.empty()) LogStatus("Capture file " + log_.CaptureFileText());
    if (!OpenCaptureFile()) {
        EndStart();
        return;
    }
    // Set before Start(): the log is the session's observer, and its WhileWaiting() can dispatch
    // frame messages before Start() returns.
    FirstRateSample = true;
    const CaptureRun::StartResult started = session_->Start(log_);
    if (started != CaptureRun::StartResult::Started) {
        StartFailed(StartFailureText(started) + " The run is not started.");
        EndStart();
        return;
    }
    controls_.DTCTime.Start();
    LogStatus("Started DTC Poll");
    controls_.StopButton.SetEnabled(true);
    LogStatus("Started.");
    TellStarted();
}

// Called once the session has started, so the clock rate in log_ is the one this start reported, 0
// for an external clock.
void TMainForm::TellStarted() {
    if (!events_.IsOpen()) return;
    EventLines::Start start;
    start.captureFile = session_->CaptureFile();
    start.boardIndex = DeviceIndex;
    for (const DetectedBoard& board : boards_) {
        if (static_cast<int32_t>(board.index) != DeviceIndex) continue;
        start.boardName = board.identity.name;
        start.productId = board.identity.pid;
    }
    start.clockHz = log_.InputClockHz();
    start.streamed = Options.stream;
    start.frameLimit = Options.frameLimit;
    start.sampleLimit = Options.sampleLimit;
    if (Options.timeLimitMs)
        start.timeLimitSeconds = static_cast<double>(*Options.timeLimitMs) / 1000.0;
    events_.Started(start);
}

// Also called after a failed start, so a program that follows the events gets a stop line even
// when no start line came before it.
void TMainForm::TellStopped() {
    if (!events_.IsOpen()) return;
    const std::optional<RunRecord>& record = LastRunRecord();
    // A run that did not get as far as its outcome saved nothing.
    const RunOutcome outcome =
        LastRunOutcome() == RunOutcome::None ? RunOutcome::NotSaved : LastRunOutcome();
    events_.Stopped(record ? record->stopReason : StopReason::Unknown, outcome,
                    record ? record->samplesInFile : 0, LastSidecar());
}

// Tells whether the start may go on, not whether the file is open: with RunWithoutCaptureFile set,
// a failure is shown and the run starts unsaved.
bool TMainForm::OpenCaptureFile() {
    const uint32_t error = session_->OpenCaptureFile();
    if (error == 0) return true;
    const std::string cannot = Substitute("Cannot open the capture file %1: %2.",
                                          {log_.CaptureFileText(), CaptureFile::ErrorText(error)});
    if (!RunWithoutCaptureFile) {
        StartFailed(cannot + " The run is not started.");
        return false;
    }
    StartFailed(cannot + " This run's capture will not be saved.");
    return true;
}

std::string TMainForm::StartFailureText(CaptureRun::StartResult result) const {
    switch (result) {
        case CaptureRun::StartResult::ThreadRefused:
            return Substitute("Cannot create a worker thread: %1.", {session_->StartFailure()});
        case CaptureRun::StartResult::OutOfMemory:
            return Substitute("Out of memory for frame buffers after %1 buffers.",
                              {std::to_string(session_->BuffersMade())});
        case CaptureRun::StartResult::BuffersTimedOut:
            return Substitute("Write Thread did not allocate its buffers within %1 ms.",
                              {std::to_string(Limits.buffersMs)});
        case CaptureRun::StartResult::TriggerRefused:
            return Substitute("Cannot start: %1.", {session_->StartFailure()});
        case CaptureRun::StartResult::Started:
            break;
    }
    return {};
}

// The way out of each start that fails in StartRun(). The session is ended first, so TellStopped()
// reads its outcome after that; the object itself stays, for LastRunOutcome() and its like.
void TMainForm::EndStart() {
    AbandonSession();
    TellStopped();
    EnableRunControls(true);
    controls_.StartInButton.SetVisible(true);
}

void TMainForm::StopRun() {
    // The guard below clears stopping_ in its destructor, also when an exception leaves this
    // method.
    stopping_ = true;
    struct StopEnds {
        bool& stopping;
        ~StopEnds() { stopping = false; }
    } stopEnds{stopping_};
    LogStatus("Stopping...");
    // Must come before session_->Stop(): that can dispatch events through the log while it waits,
    // and a message handled there would otherwise enter StopRun() a second time.
    controls_.StopButton.SetEnabled(false);
    controls_.DTCTime.Stop();
    LogStatus("Stopped DTC poll...");
    session_->Stop(log_);
    // Handled here, so that the closed segments among them reach the event stream before
    // TellStopped() posts the stop line.
    for (const msg::Segment& told : session_->TakeSegmentsToldAtStop()) SegmentMessage(told);
    // Stays true once set: a later run that ends well does not clear it.
    threadsLeftRunning_ = threadsLeftRunning_ || session_->Stranded();
    EnableRunControls(true);
    controls_.StartInButton.SetVisible(true);
    LogStatus("Stopped.");
    TellStopped();
}

void TMainForm::NoteStopReason(StopReason reason) {
    if (session_) session_->NoteStopReason(reason);
}

void TMainForm::AbandonRun() {
    abandoned_ = true;
    if (!session_ || !session_->Live()) return;
    // The user chose to close without stopping: nothing is written for this run, and no
    // thread may outlive the window while still posting to it (the port drops their posts
    // from the window's destruction on).
    controls_.DTCTime.Stop();
    controls_.StopButton.SetEnabled(false);
    AbandonSession();
    TellStopped();
}

// May be called without a session, or on one that has already been stopped, as StartRun() and the
// destructor do. session_ is not reset, so its outcome, record and sidecar can still be read.
void TMainForm::AbandonSession() {
    if (!session_) return;
    session_->Abandon();
    threadsLeftRunning_ = threadsLeftRunning_ || session_->Stranded();
}
