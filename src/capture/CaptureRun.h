#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "capture/AcquisitionThread.h"
#include "capture/AllocatorThread.h"
#include "capture/CaptureFile.h"
#include "capture/CollectorThread.h"
#include "capture/FramePool.h"
#include "capture/RunLimits.h"
#include "capture/RunObserver.h"
#include "capture/TriggerOptions.h"
#include "description/RunRecord.h"
#include "device/BoardDetection.h"
#include "device/DeviceLibrary.h"
#include "platform/MessagePort.h"

//! One capture run: its board set-up, its three worker threads and frame buffers, and its
//! capture file, from the start to the stop, always in the same order. The caller hears every
//! step through a RunObserver; the threads and the steps themselves are this class's alone.
//!
//! Waits carry limits (RunLimits): a thread that does not end in time is reported and left
//! behind, together with everything it may still touch, so that a thread that hangs (a device
//! call that never returns, a disk that stalls) can never hang the caller.
class CaptureRun {
public:
    //! Why a start did not complete.
    //! TriggerRefused: a condition or the history asks for a time, and the board's clock is
    //! external (StartFailure() says which).
    enum class StartResult { Started, ThreadRefused, OutOfMemory, BuffersTimedOut, TriggerRefused };

    CaptureRun(DeviceLibrary& device, int32_t deviceIndex, std::string captureFileName,
               std::shared_ptr<platform::MessagePort> window, const RunLimits& limits = {});
    ~CaptureRun();
    CaptureRun(const CaptureRun&) = delete;
    CaptureRun& operator=(const CaptureRun&) = delete;

    //! The run writes its frames to the capture file as they arrive, rather than at its stop
    //! (see CollectorThread::StreamToFile); syncMs > 0 makes them durable at that interval. Call
    //! before OpenCaptureFile() and Start(). A run whose file cannot be opened does not stream
    //! (it runs unsaved, with the frame limit).
    void StreamToFile(uint32_t syncMs);
    bool Streaming() const { return stream_; }
    //! The capture file is written compressed, in zstd's seekable format (CaptureFile).
    //! Call before OpenCaptureFile().
    void Compress() { compress_ = true; }
    //! Streaming into a numbered series of files beside the capture path (SegmentedFrames),
    //! described by setup (the run's start adds the board and its clock). Call with
    //! StreamToFile(), before OpenCaptureFile(): the run's file is the first segment's.
    void SplitInto(SegmentSeries::Setup setup);
    //! Whether the capture file gets a summary (one that gets no sidecar does not); the
    //! segments of a run always do, as they always get their sidecars. Before Start().
    void Summarize(bool summarize) { summarize_ = summarize; }
    //! The description of a run in segments, once it has started; none otherwise.
    std::shared_ptr<SegmentSeries> Segments() const;
    //! The segment being written (from 1); 0 for a run that is not in segments.
    uint32_t SegmentIndex() const { return collector_ ? collector_->SegmentIndex() : 0; }
    //! What the lines did in the frames the collector took so far.
    ChannelTally Activity() const { return collector_ ? collector_->Activity() : ChannelTally{}; }
    //! Failed and short frames noted for the segments that none has taken yet; valid once
    //! the acquisition thread has ended.
    FrameNoteFeed::Notes NotesLeft() const;

    //! Ends the run, besides the frame limit, once samples samples are kept (the file then
    //! holds exactly that many, its last frame cut) or timeMs of capture have passed (with a
    //! board that reports its clock, the file holds that time's samples at the clock). Either
    //! may be absent. Call before Start().
    void EndAt(std::optional<uint64_t> samples, std::optional<uint64_t> timeMs);

    //! Keeps the samples from a trigger on, or up to a stop condition (TriggerGate): the limits
    //! then count from the trigger's sample. Call before Start(), which turns times into
    //! samples at the board's clock or refuses them (StartResult::TriggerRefused).
    void TriggerOn(TriggerOptions trigger) { trigger_ = std::move(trigger); }
    //! True once the samples are kept: at the trigger, or from the start without one; with
    //! --rearm, while an event is kept.
    bool Triggered() const;
    //! Each event is a segment of its own, and the run waits for the next (--rearm).
    bool Rearmed() const { return trigger_ && trigger_->rearm && stream_ && split_.has_value(); }
    //! Events begun so far (0 for a run without a trigger).
    uint32_t Events() const;
    //! --rearm: the record of the next event begun that the caller has not taken yet, one for
    //! each UM_TRIGGERED; none when all were taken.
    std::optional<TriggerRecord> TakeTriggered();
    //! What the record will say of the trigger so far (the condition, where and when it was
    //! met); none for a run without one.
    std::optional<TriggerRecord> TriggerSoFar() const;
    //! Samples looked through while waiting for the trigger; 0 for a run without one.
    uint64_t SamplesSeen() const;

    //! The board's name and product id as its detection found them, for the run's record.
    //! Without them the start asks the library (QueryDeviceInfo). Call before Start().
    void DescribeBoard(BoardIdentity board) { board_ = std::move(board); }

    //! Opens and locks the capture file for the run (and empties it when streaming); 0 or the
    //! error (CaptureFile's codes). When this is not called first, Start() opens it.
    uint32_t OpenCaptureFile();

    //! Configures the board (a 0 Hz clock both ways, the stream opened, bit 0 an input and
    //! bit 8 an output), starts the allocator and the collector, waits for the first buffers
    //! and starts the acquisition thread. A start that cannot complete undoes itself (threads
    //! ended, the stream closed, nothing written) and says why; StartFailure() has the
    //! system's reason for a refused thread.
    StartResult Start(RunObserver& observer);
    const std::string& StartFailure() const { return startFailure_; }

    //! The stop: the collector first (it writes the file while observer.WhileWaiting() keeps
    //! the caller going), then the acquisition thread, the board's clocks and stream, the
    //! allocator, and the collector for good.
    void Stop(RunObserver& observer);

    //! Lets the acquisition thread end after the frame it is reading (the board has sent
    //! everything); the stop follows.
    void EndAcquisition();
    //! True once the acquisition thread has ended (it may stop by itself); waits up to waitMs.
    bool AcquisitionEnded(uint32_t waitMs);

    //! No file is written for this run (the No answer at the close question): stops and frees
    //! every thread (each within its limit, else left behind) and removes a file it made.
    void Abandon();

    CollectorThread::SaveResult SaveResult() const;
    //! Frames the acquisition thread has attempted so far (read or failed).
    uint32_t FramesAttempted() const;
    //! Frames the collector holds so far (for tests that let it catch up before a stop).
    size_t FramesCollected() const { return collector_ ? collector_->Collected() : 0; }
    //! Samples kept so far, up to the sample mark that the limits set.
    uint64_t SamplesKept() const;
    //! Frames whose read failed so far while the run went on.
    uint64_t FramesFailedSoFar() const { return acquisition_ ? acquisition_->FramesFailed() : 0; }
    //! Seconds since the acquisition thread was started; 0 before.
    double ElapsedSeconds() const;
    //! With a trigger that came: the samples kept from it on (the history before it left
    //! out) and the seconds since it, which the limits count. Empty otherwise.
    struct SinceTrigger {
        uint64_t samples = 0;
        double seconds = 0.0;
    };
    std::optional<SinceTrigger> SinceTriggered() const;
    //! True once the run has lasted its time limit by the computer's clock, with the grace
    //! the acquisition thread gives it (at least TimeLimitBackstopMs): the acquisition thread
    //! ends a run at its time limit itself, but only between reads, so a read that blocks or
    //! never returns needs the caller to stop the run from outside.
    bool TimeLimitPassed() const;
    //! What TimeLimitPassed() gives the acquisition thread beyond its own limit at least, so
    //! that a run that reads on ends by the acquisition thread's own limit.
    static constexpr uint32_t TimeLimitBackstopMs = 250;
    //! Frame buffers made so far in this run.
    size_t BuffersMade() const { return pool_->Made(); }
    //! Frame buffers made in this run and not yet released.
    size_t LiveBuffers() const { return pool_ ? pool_->Live() : 0; }
    //! What the run knows about itself once stopped, for its sidecar: the board and its
    //! clock, the start and stop, what became of the frames, and the file's length and
    //! checksum. The caller adds what only it knows (why the run stopped, the device library).
    RunRecord Record() const;
    //! The summary of the capture file written (of the last segment's samples, for a run in
    //! segments), without its gaps; none when the collector has not ended.
    std::optional<SampleSummary> TakeSummary();

    //! True when some thread did not end and was left behind (with what it uses).
    bool Stranded() const { return stranded_; }

    //! True while a thread of some earlier run that was left behind is still running: a new
    //! run must not start then, since that thread may still use the board or write a file.
    static bool EarlierThreadsRunning();

    //! How many times the stop releases the collector's semaphore: enough to wake it whatever
    //! it waits for.
    static constexpr uint32_t StrobeCount = 42;

private:
    //! Turns the trigger's times into samples at the board's clock; empty, or why it cannot.
    std::string ResolveTrigger();
    //! What the gate and the limits after the trigger need, for the collector.
    void GateCollector();
    //! The record's trigger section, and the frames' notes counted in the file.
    void DescribeTrigger(RunRecord& r) const;
    //! The same for a run of events: the gaps within them, as the segments place them.
    void DescribeEvents(RunRecord& r) const;
    //! What the record of every event says: the conditions and the history asked for.
    TriggerRecord Described() const;
    //! The board and its clock, the limits: what every record of the run says.
    void DescribeSetUp(RunRecord& r) const;
    //! The most samples the run keeps, from its sample and time limits.
    uint64_t SampleMark() const;
    //! The time limit in samples at the board's clock; UINT64_MAX when there is none, or no
    //! clock the board tells.
    uint64_t TimeSamples() const;
    //! The time limit in milliseconds by the computer's clock, with its grace; only with one.
    uint64_t TimeLimitMsWithGrace() const;
    //! The time limit in performance counter ticks; INT64_MAX for none.
    int64_t TimeLimitTicks() const;
    void ConfigureBoard(RunObserver& observer);
    double SetClocksToZero(RunObserver& observer);
    StartResult StartThreads(RunObserver& observer);
    //! Lets the collector write the file while the observer keeps going; gives up on one that
    //! writes nothing for the stall limit.
    void FlushCollector(RunObserver& observer);
    void StopAcquisition(RunObserver& observer);
    //! The acquisition thread did not end: its frame read has not returned.
    void NoteStalledRead();
    void CloseStream(RunObserver& observer);
    void StopAllocator(RunObserver& observer);
    void StopCollector(RunObserver& observer);
    //! Tells a worker to end and waits for it up to the limit: true when it ended. The
    //! observer, when there is one, hears of a worker left running or ended by an error.
    bool EndWorker(platform::Thread& thread, RunObserver::Worker worker, RunObserver* observer);
    //! Waits up to limitMs for a worker's end; false (and the run stranded) when it did not.
    bool WaitForEnd(platform::Thread& thread, uint32_t limitMs);
    //! What the observer hears about a worker that has ended.
    void ReportEnd(RunObserver& observer, RunObserver::Worker worker,
                   const platform::Thread& thread);
    //! Reports a device call's failure; returns code.
    uint32_t Checked(RunObserver& observer, const char* function, uint32_t code);
    //! Keeps a thread that would not end, and everything it may reach, alive until the
    //! process ends: freeing any of it could pull memory from under the thread.
    void Strand();

    DeviceLibrary& device_;
    const int32_t deviceIndex_;
    const std::string captureFileName_;
    std::shared_ptr<platform::MessagePort> window_;
    RunLimits limits_;
    bool stream_ = false;
    bool compress_ = false;
    uint32_t syncMs_ = 0;
    bool summarize_ = true;
    std::optional<SegmentSeries::Setup> split_;
    std::optional<uint64_t> sampleLimit_;
    std::optional<uint64_t> timeLimitMs_;
    uint64_t sampleMark_ = UINT64_MAX;  //!< Samples kept at most: the limits' in samples
    std::optional<TriggerOptions> trigger_;
    uint64_t preSamples_ = 0;  //!< The history asked for, in samples
    std::string startFailure_;
    bool streamOpen_ = false;

    // Declared so that destruction frees the users before what they use.
    std::unique_ptr<CaptureFile> file_;
    bool fileOpenTried_ = false;
    std::unique_ptr<FramePool> pool_;
    std::unique_ptr<AllocatorThread> allocator_;
    std::unique_ptr<CollectorThread> collector_;
    std::unique_ptr<AcquisitionThread> acquisition_;
    bool stranded_ = false;

    // For the run's record.
    double inputClockHz_ = 0.0;
    std::optional<BoardIdentity> board_;
    std::chrono::system_clock::time_point startedAt_{};
    std::chrono::system_clock::time_point stoppedAt_{};
    std::chrono::steady_clock::time_point startedSteady_{};
    std::chrono::steady_clock::time_point stoppedSteady_{};
    std::optional<FrameTally> tally_;  //!< The acquisition thread's, once it has ended
    //! A frame read that never returned: when it began, and the frames delivered before it.
    struct Stall {
        std::chrono::system_clock::time_point since;
        uint64_t framesRead = 0;
    };
    std::optional<Stall> stall_;
};
