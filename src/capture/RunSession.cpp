#include "capture/RunSession.h"

#include <chrono>
#include <cmath>
#include <stdexcept>

#include "capture/CaptureFolder.h"
#include "capture/FrameBuffer.h"
#include "capture/SummaryThread.h"
#include "description/RunIndexFile.h"
#include "description/Sidecar.h"
#include "description/SummaryFile.h"
#include "device/DeviceLibrary.h"
#include "platform/AtomicFile.h"
#include "platform/ErrorText.h"
#include "platform/FileKind.h"

RunSession::RunSession(DeviceLibrary& device, int32_t deviceIndex, std::string captureFile,
                       const RunOptions& options, const RunLimits& limits,
                       std::shared_ptr<platform::MessagePort> window)
    : device_(device),
      deviceIndex_(deviceIndex),
      captureFile_(std::move(captureFile)),
      options_(options),
      limits_(limits),
      window_(std::move(window)) {
    // A streamed run needs no memory per frame, so only a limit asked for applies.
    if (options_.stream) limits_.frameLimit = UINT32_MAX;
    if (options_.frameLimit) limits_.frameLimit = *options_.frameLimit;
    if (!captureFile_.empty()) captureFile_ = CompressedName(captureFile_);
}

bool RunSession::InSegments() const {
    return options_.stream && (options_.split.Active() || options_.trigger.rearm);
}

std::string RunSession::CompressedName(const std::string& path) const {
    // A run in segments compresses each segment, and its index keeps the capture's name.
    if (!options_.compress || InSegments()) return path;
    platform::FileKind kind{};
    if (platform::KindOf(path, kind) == 0 && kind == platform::FileKind::Other) return path;
    return path + ".zst";
}

RunSession::~RunSession() {
    // A session dropped in the middle of its run (a window destroyed without its close query)
    // still ends the run's threads rather than leave them on freed memory; nothing is written.
    if (run_) Abandon();
}

std::string RunSession::TakeNewCaptureFile() {
    try {
        const std::string claimed =
            CaptureFolder(options_.captureFolder).NewCapture(std::chrono::system_clock::now());
        captureFile_ = CompressedName(claimed);
        // A run in segments writes a series beside the name it claimed, and a compressed run
        // the name with .zst: never the file itself.
        if (InSegments() || captureFile_ != claimed) (void)platform::AtomicFile::Remove(claimed);
        return {};
    } catch (const std::runtime_error& error) {
        return error.what();
    }
}

uint32_t RunSession::OpenCaptureFile() {
    run_ = std::make_unique<CaptureRun>(device_, deviceIndex_, captureFile_, window_, limits_);
    run_->EndAt(options_.sampleLimit, options_.timeLimitMs);
    if (options_.trigger.Active()) run_->TriggerOn(options_.trigger);
    if (board_) run_->DescribeBoard(*board_);
    run_->Summarize(options_.sidecar);
    if (options_.compress) run_->Compress();
    if (options_.stream && !captureFile_.empty()) {
        run_->StreamToFile(static_cast<uint32_t>(std::lround(options_.syncSeconds * 1000.0)));
        if (InSegments()) run_->SplitInto(SegmentSetup());
    }
    // Without a path the run goes on unsaved, and its stop says so.
    return captureFile_.empty() ? 0 : run_->OpenCaptureFile();
}

CaptureRun::StartResult RunSession::Start(RunObserver& observer) {
    if (!run_) OpenCaptureFile();
    const CaptureRun::StartResult started = run_->Start(observer);
    streamed_ = run_->Streaming();
    segments_ = run_->Segments();
    // A streamed run has emptied its file already: a sidecar of an earlier capture there no
    // longer describes it.
    if (streamed_) RemoveSidecar(observer);
    return started;
}

void RunSession::NoteStopReason(StopReason reason) {
    if (stopReason_ == StopReason::Unknown) stopReason_ = reason;
}

bool RunSession::NoteSaveFailure(SaveStage stage, bool runInProgress) {
    saveFailureTold_ = true;
    fileRewritten_ = stage != SaveStage::Create;
    streamWriteFailed_ = streamed_ && stage == SaveStage::Write;
    if (!streamed_ || !runInProgress) return false;
    NoteStopReason(StopReason::WriteFailed);
    return true;
}

bool RunSession::TransmissionComplete() {
    uint8_t value = 0;
    device_.DIO_Read1(static_cast<uint32_t>(deviceIndex_), 0, &value);
    // Before the trigger nothing is kept, and the end of the transmission ends nothing yet;
    // a run of events it ends whenever it comes, as it ends a run without a trigger.
    if (value == 0 || (run_ && !run_->Triggered() && !run_->Rearmed())) return false;
    // The acquisition thread is told first so that it stops reading while the collector
    // writes the file.
    if (run_) run_->EndAcquisition();
    NoteStopReason(StopReason::CompletionBit);
    return true;
}

std::optional<RunProgress> RunSession::Progress(bool saving) const {
    if (!run_) return std::nullopt;
    RunProgress progress;
    progress.saving = saving;
    progress.framesSaved = saveProgress_.first;
    progress.framesToSave = saveProgress_.second;
    progress.elapsedSeconds = run_->ElapsedSeconds();
    progress.samplesKept = run_->SamplesKept();
    progress.waitingForTrigger = !saving && !run_->Triggered();
    progress.samplesSeen = run_->SamplesSeen();
    if (run_->Rearmed()) progress.events = run_->Events();
    progress.framesLost = static_cast<uint32_t>(run_->FramesFailedSoFar());
    progress.streamed = streamed_;
    if (streamed_) progress.captureFile = captureFile_;
    if (const uint32_t segment = run_->SegmentIndex()) {
        progress.segmentFile = SegmentFile(segment);
        progress.diskUseBounded = options_.split.keep.has_value();
    }
    progress.memoryHeld = uint64_t{run_->LiveBuffers()} * FrameBuffer::BlockBytes(FramePoints);
    if (limits_.frameLimit != UINT32_MAX) {
        progress.frameLimitBytes =
            uint64_t{limits_.frameLimit} * FrameBuffer::BlockBytes(FramePoints);
    }
    progress.activity = run_->Activity();
    // With --rearm the sample and time limits end each event, not the run: no share of them.
    if (run_->Rearmed()) return progress;
    progress.sampleLimit = options_.sampleLimit;
    if (options_.timeLimitMs)
        progress.timeLimitSeconds = static_cast<double>(*options_.timeLimitMs) / 1000.0;
    if (const std::optional<CaptureRun::SinceTrigger> since = run_->SinceTriggered()) {
        progress.samplesSinceTrigger = since->samples;
        progress.secondsSinceTrigger = since->seconds;
    }
    return progress;
}

void RunSession::Stop(RunObserver& observer) {
    // Whatever else stops a run names itself first; otherwise the user pressed Stop.
    NoteStopReason(StopReason::ClosedByUser);
    run_->Stop(observer);
    NoteOutcome(observer);
    Describe(observer);
    EndRun();
}

void RunSession::Abandon() {
    if (run_) run_->Abandon();
    // A run that got as far as its stop keeps what it came to.
    if (outcome_ == Outcome::None) outcome_ = Outcome::NotSaved;
    EndRun();
}

void RunSession::EndRun() {
    if (!run_) return;
    stranded_ = stranded_ || run_->Stranded();
    run_.reset();  // closes the capture file, removing it if an abandoned run made it
}

void RunSession::NoteOutcome(RunObserver& observer) {
    const CollectorThread::SaveResult result = run_->SaveResult();
    // A run stopped because its disk fell behind lost what the board went on sending.
    const bool cutShort = stopReason_ == StopReason::DiskTooSlow;
    const RunRecord record = run_->Record();
    if (!record.stalledSinceUtc.empty()) {
        observer.OnBoardStalled(record.stalledSinceUtc, record.framesRead);
    }
    if (result == CollectorThread::SaveResult::Saved) {
        // As the closing lines count them: the acquisition thread's own record decides, so
        // that a read failing at the very moment of the stop cannot tell two stories.
        outcome_ = !RunLostFrames(record) && !cutShort ? Outcome::Saved : Outcome::SavedWithLosses;
        return;
    }
    if (StreamedFileKept(result)) {
        outcome_ = Outcome::SavedWithLosses;
        return;
    }
    outcome_ = Outcome::NotSaved;
    if (result == CollectorThread::SaveResult::Pending) {
        observer.OnCollectorStillWriting();
    } else if (!saveFailureTold_) {
        // A failed create or write has said so already, with the reason.
        observer.OnCaptureNotSaved();
    }
}

bool RunSession::StreamedFileKept(CollectorThread::SaveResult result) const {
    // A write that failed while streaming leaves the file with the whole frames written
    // before it: a capture cut short, not a lost one.
    return streamed_ && result == CollectorThread::SaveResult::Failed && streamWriteFailed_;
}

void RunSession::Describe(RunObserver& observer) {
    sidecar_.clear();
    RunRecord record = run_->Record();
    record.digirecVersion = DIGIREC_VERSION;
    const size_t slash = captureFile_.find_last_of("/\\");
    record.captureFile = slash == std::string::npos ? captureFile_ : captureFile_.substr(slash + 1);
    record.stopReason = stopReason_;
    record.simulated = options_.simulated;
    record.deviceLibrary = options_.deviceLibrary;
    record.simulationSettings = options_.simulationSettings;
    record_ = record;
    if (!CaptureHasSidecar()) return;
    const CollectorThread::SaveResult result = run_->SaveResult();
    const bool saved = result == CollectorThread::SaveResult::Saved || StreamedFileKept(result);
    // An earlier capture's sidecar does not describe the file once this run has rewritten it.
    // A run in segments keeps its index whatever became of its last segment: it describes the
    // segments closed before.
    if (!segments_ && !(saved && options_.sidecar) && (saved || fileRewritten_)) {
        RemoveSidecar(observer);
    }
    if (saved && segments_) {
        WriteIndex(observer, record);
    } else if (saved && options_.sidecar) {
        WriteSidecar(observer, record);
    }
}

void RunSession::WriteIndex(RunObserver& observer, const RunRecord& record) {
    // A run of events: what failed after its collector's last frame lies outside them.
    const FrameNoteFeed::Notes rest =
        options_.trigger.rearm ? FrameNoteFeed::Notes{} : run_->NotesLeft();
    for (const std::string& problem : segments_->Finish(record, rest)) {
        observer.OnSegmentProblem(problem);
    }
    if (segments_->IndexWritten()) sidecar_ = segments_->IndexPath();
}

SegmentSeries::Setup RunSession::SegmentSetup() const {
    SegmentSeries::Setup setup;
    setup.capturePath = captureFile_;
    setup.base.digirecVersion = DIGIREC_VERSION;
    setup.base.simulated = options_.simulated;
    setup.base.deviceLibrary = options_.deviceLibrary;
    setup.base.simulationSettings = options_.simulationSettings;
    setup.split = options_.split;
    setup.split.perEvent = options_.trigger.rearm;
    setup.diskSpace = limits_.diskSpace;
    setup.compressed = options_.compress;
    return setup;
}

std::string RunSession::SegmentFile(uint32_t index) const {
    return RunIndexFile::SegmentPath(captureFile_, index, options_.compress);
}

std::optional<SegmentEntry> RunSession::Segment(uint32_t index) const {
    return segments_ ? segments_->Entry(index) : std::nullopt;
}

std::vector<std::string> RunSession::TakeSegmentProblems() {
    return segments_ ? segments_->TakeProblems() : std::vector<std::string>{};
}

std::vector<msg::Segment> RunSession::TakeSegmentsToldAtStop() {
    return segments_ ? segments_->TakeToldAtStop() : std::vector<msg::Segment>{};
}

SegmentSeries::Counts RunSession::SegmentCounts() const {
    return segments_ ? segments_->SegmentCounts() : SegmentSeries::Counts{};
}

void RunSession::WriteSidecar(RunObserver& observer, const RunRecord& record) {
    const std::string path = Sidecar::PathFor(captureFile_);
    // As durable as the capture it describes: made to reach the disk only when the run was
    // asked to make its capture durable (--sync). Otherwise flushing it would, on common
    // file systems, force the whole capture out to the disk at every stop.
    const std::string problem =
        Sidecar::Write(path, record, options_.stream && options_.syncSeconds > 0);
    if (problem.empty()) {
        sidecar_ = path;
        WriteSummary(observer, record);
        return;
    }
    observer.OnSidecarNotWritten(path, problem);
    // Better none than one that describes an earlier capture.
    RemoveSidecar(observer);
}

void RunSession::RemoveSidecar(RunObserver& observer) {
    if (!CaptureHasSidecar()) return;
    const std::string path = Sidecar::PathFor(captureFile_);
    if (const uint32_t error = platform::AtomicFile::Remove(path)) {
        observer.OnSidecarNotRemoved(path, error);
    }
    RemoveSummary(observer);
}

void RunSession::RemoveSummary(RunObserver& observer) {
    // An earlier capture's summary goes; one left behind is told apart by its readers all the
    // same (its length and checksum are not the capture's).
    const std::string summary = SummaryFile::PathFor(captureFile_);
    if (const uint32_t error = platform::AtomicFile::Remove(summary)) {
        observer.OnSummaryProblem(
            summary, "an earlier capture's could not be removed: " + platform::ErrorText(error));
    }
}

void RunSession::WriteSummary(RunObserver& observer, const RunRecord& record) {
    std::optional<SampleSummary> summary = run_->TakeSummary();
    if (!summary) {
        // None made while writing (a capture held in memory): its first inspect makes one.
        RemoveSummary(observer);
        // A streamed run makes one unless its pass was given up.
        if (options_.stream)
            observer.OnSummaryProblem(SummaryFile::PathFor(captureFile_), SummaryThread::LeftOut);
        return;
    }
    summary->failedFrames = record.framesFailed;
    summary->failedList = record.failedFrames;
    summary->samplesPerFrame = record.samplesPerFrame;
    const std::string path = SummaryFile::PathFor(captureFile_);
    if (std::string problem =
            SummaryFile::Write(path, *summary, options_.stream && options_.syncSeconds > 0);
        !problem.empty())
        observer.OnSummaryProblem(path, problem);
}

bool RunSession::CaptureHasSidecar() const {
    platform::FileKind kind = platform::FileKind::Missing;
    return !captureFile_.empty() &&
           (platform::KindOf(captureFile_, kind) != 0 || kind != platform::FileKind::Other);
}
