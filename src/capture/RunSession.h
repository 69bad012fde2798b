#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "capture/CaptureRun.h"
#include "capture/Messages.h"
#include "capture/RunLimits.h"
#include "capture/RunObserver.h"
#include "capture/RunOptions.h"
#include "capture/RunProgress.h"
#include "description/RunRecord.h"
#include "description/StopReason.h"
#include "platform/MessagePort.h"

class DeviceLibrary;

//! One capture run from its capture file to its sidecar: where it writes, its threads (through
//! CaptureRun), why it stopped, what became of its frames and its file, its record and its
//! sidecar. The window asks it and logs what it hears; every decision about the capture is
//! made here, once.
//!
//! A session lives from the start of its run until the next run begins, so that what the last
//! run came to can still be asked after its stop. Its threads and buffers are gone once the
//! stop or the abandonment has finished.
class RunSession {
public:
    //! How a run's capture ended up: not yet known; saved with every frame the board delivered
    //! up to the stop; saved, but frames were lost on the way (failed reads, a board gone);
    //! not saved, or not completely (or the run could not start).
    enum class Outcome { None, Saved, SavedWithLosses, NotSaved };

    //! captureFile: the capture path; empty: none, the run goes unsaved. With a capture
    //! folder in options, TakeNewCaptureFile() names the file instead.
    RunSession(DeviceLibrary& device, int32_t deviceIndex, std::string captureFile,
               const RunOptions& options, const RunLimits& limits,
               std::shared_ptr<platform::MessagePort> window);
    ~RunSession();
    RunSession(const RunSession&) = delete;
    RunSession& operator=(const RunSession&) = delete;

    //! With a capture folder: claims a new file there for this run. Empty, or why none could
    //! be made.
    std::string TakeNewCaptureFile();
    const std::string& CaptureFile() const { return captureFile_; }

    //! The board as its detection found it (see CaptureRun::DescribeBoard).
    void DescribeBoard(BoardIdentity board) { board_ = std::move(board); }

    //! Opens (streaming: empties) the capture file; 0 or the error (CaptureFile's codes). A
    //! run without a capture path needs none and gets 0.
    uint32_t OpenCaptureFile();

    //! Starts the run; a start that cannot complete undoes itself. A streamed run has emptied
    //! its file by now, so an earlier capture's sidecar there goes.
    CaptureRun::StartResult Start(RunObserver& observer);
    const std::string& StartFailure() const { return run_->StartFailure(); }
    size_t BuffersMade() const { return run_->BuffersMade(); }

    //! Why the run stops, when something other than the Stop button stops it; the first
    //! reason given holds.
    void NoteStopReason(StopReason reason);
    //! The collector's last UM_SAVEPROGRESS.
    void NoteSaveProgress(uint32_t done, uint32_t total) { saveProgress_ = {done, total}; }
    //! The collector's UM_SAVEFAILED. True when the run must stop for it: a streamed run
    //! whose file holds the frames written until then and can take no more.
    bool NoteSaveFailure(SaveStage stage, bool runInProgress);

    //! Input bit 0 is high: the board has sent everything. The acquisition thread is told to
    //! stop reading, so that the collector can write the file.
    bool TransmissionComplete();
    //! The run has lasted its time limit by the computer's clock, although the acquisition
    //! thread has not ended it (a frame read that blocks or never returns): it must be
    //! stopped from outside (see CaptureRun::TimeLimitPassed).
    bool TimeLimitPassed() const { return run_ && run_->TimeLimitPassed(); }

    //! The run's trigger as far as it is known (see CaptureRun::TriggerSoFar()).
    std::optional<TriggerRecord> Trigger() const {
        return run_ ? run_->TriggerSoFar() : std::nullopt;
    }
    //! The trigger a UM_TRIGGERED tells of: with --rearm the next event's not yet told (each
    //! in its own segment), otherwise the run's.
    std::optional<TriggerRecord> TriggerToTell() {
        if (run_ && run_->Rearmed()) return run_->TakeTriggered();
        return Trigger();
    }
    //! The segment being written now (0: none).
    uint32_t SegmentIndex() const { return run_ ? run_->SegmentIndex() : 0; }

    //! The stop sequence, then the outcome, the record and the sidecar. The run's threads
    //! and buffers are gone afterwards.
    void Stop(RunObserver& observer);
    //! No file is written for this run: the start did not complete, or the user closed the
    //! window without stopping. Ends the threads; a file this run made goes again.
    void Abandon();

    //! True from the start until the stop or the abandonment has finished.
    bool Live() const { return run_ != nullptr; }
    //! Where the run in progress stands; none once it is over.
    std::optional<RunProgress> Progress(bool saving) const;
    Outcome RunOutcome() const { return outcome_; }
    //! The record, once the run has got as far as its stop.
    const std::optional<RunRecord>& Record() const { return record_; }
    //! The sidecar written for the run; empty when none was.
    const std::string& Sidecar() const { return sidecar_; }
    //! A run in segments: segment index's path; the segment as the index lists it (none when
    //! it is not listed); what could not be written or removed since last asked; the free
    //! space the run leaves on the disk.
    std::string SegmentFile(uint32_t index) const;
    std::optional<SegmentEntry> Segment(uint32_t index) const;
    std::vector<std::string> TakeSegmentProblems();
    //! What the stop closed and let go of a run in segments, for the window to say (none for
    //! any other run); the segments made and let go.
    std::vector<msg::Segment> TakeSegmentsToldAtStop();
    SegmentSeries::Counts SegmentCounts() const;
    uint64_t KeepFreeBytes() const { return segments_ ? segments_->KeepFreeBytes() : 0; }
    //! True when a thread of this run would not end and was left running.
    bool Stranded() const { return stranded_; }

private:
    void NoteOutcome(RunObserver& observer);
    //! True when a streamed run's write failed and its file keeps the frames written before.
    bool StreamedFileKept(CollectorThread::SaveResult result) const;
    void Describe(RunObserver& observer);
    void WriteSidecar(RunObserver& observer, const RunRecord& record);
    //! A run in segments: the last segment's sidecar and the run's index, for good.
    void WriteIndex(RunObserver& observer, const RunRecord& record);
    SegmentSeries::Setup SegmentSetup() const;
    bool InSegments() const;
    //! The file a run given path writes: with --compress path.zst (unless a run in segments,
    //! which compresses each segment, or a device such as /dev/null, written as it is).
    std::string CompressedName(const std::string& path) const;
    void RemoveSidecar(RunObserver& observer);
    void RemoveSummary(RunObserver& observer);
    //! The capture's summary beside its sidecar, with the gaps the record lists.
    void WriteSummary(RunObserver& observer, const RunRecord& record);
    //! Whether the capture path is a file that has a sidecar beside it: a device or a pipe
    //! (/dev/null) is none, and its folder no place for one.
    bool CaptureHasSidecar() const;
    //! Frees the run's threads and buffers, keeping what it came to.
    void EndRun();

    DeviceLibrary& device_;
    const int32_t deviceIndex_;
    std::string captureFile_;
    const RunOptions options_;
    RunLimits limits_;
    std::shared_ptr<platform::MessagePort> window_;
    std::unique_ptr<CaptureRun> run_;
    //! A run in segments: its description, kept after the run for the window's questions.
    std::shared_ptr<SegmentSeries> segments_;

    Outcome outcome_ = Outcome::None;
    StopReason stopReason_ = StopReason::Unknown;
    std::pair<uint32_t, uint32_t> saveProgress_;  //!< The last UM_SAVEPROGRESS: done, total
    bool streamed_ = false;                       //!< The run writes its frames as they arrive
    bool saveFailureTold_ = false;                //!< A UM_SAVEFAILED said why the save failed
    bool fileRewritten_ = false;      //!< The save emptied the capture file (it failed later on)
    bool streamWriteFailed_ = false;  //!< A streamed write failed: the file ends on a whole frame
    std::optional<RunRecord> record_;
    std::string sidecar_;
    bool stranded_ = false;
    std::optional<BoardIdentity> board_;  //!< As detection found it; none: the start asks
};
