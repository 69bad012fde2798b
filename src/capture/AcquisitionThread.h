#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "capture/FramePool.h"
#include "capture/FrameTally.h"
#include "capture/Messages.h"
#include "device/DeviceLibrary.h"
#include "platform/MessagePort.h"
#include "platform/Thread.h"

class AllocatorThread;
class CollectorThread;

//! Frames attempted before the acquisition thread stops itself.
inline constexpr uint32_t FrameLimit = 576512;

//! The acquisition thread, the only reader of the board's sample stream. In a loop it takes an
//! empty buffer (see EmptyBuffer()), reads one frame into it, times the read, reports it to the
//! window and hands a good frame to the collector. A failed frame is reported and its buffer
//! released at once.
//!
//! The terminate flag is read only after a frame has been reported and handed on, so a read in
//! progress always completes first. It stops itself after frameLimit attempted frames, when the
//! allocator can deliver no more buffers, and when no frame could be read for SilenceMs (and
//! at least SilentReads reads in a row): a board that is gone fails every read at once, and
//! reading it on would fill the log with errors and end only at the frame limit. A board on an
//! external clock whose reads wait and time out is not silent but waiting for its clock: the
//! run goes on (see SetInputClock()).
//!
//! A source that delivers more than its clock could have produced makes its samples when they
//! are asked for (the simulated board unpaced), so waiting costs it nothing: while streaming,
//! the thread then lets the collector's writes catch up before each read rather than running
//! a backlog's worth of frames ahead of the file.
class AcquisitionThread : public platform::Thread {
public:
    AcquisitionThread(DeviceLibrary& device, int32_t deviceIndex, AllocatorThread& allocator,
                      CollectorThread& collector, FramePool& pool,
                      std::shared_ptr<platform::MessagePort> window,
                      uint32_t frameLimit = FrameLimit);
    ~AcquisitionThread() override;

    //! Failing for this long...
    static constexpr uint32_t SilenceMs = 1000;
    //! ...and at least this many reads in a row means the board delivers nothing any more.
    static constexpr uint32_t SilentReads = 16;
    //! The most frames a run can attempt: the frame counter is 32-bit signed (the window
    //! messages' frame index), so a run without a lower limit ends at this one, with the frame
    //! limit's message, rather than overflow it (about 25 days of streaming at 8 MHz).
    static constexpr uint32_t MostFrames = INT32_MAX;

    //! Ends the run, besides the frame limit, once samples samples have been delivered
    //! (RunLimit::Samples), or timeSamples (the time limit at the board's clock), or once ticks
    //! of the performance counter have passed since the board's FIFO was cleared, when its clock
    //! starts (both RunLimit::Time). Each posts UM_FRAMELIMIT with the RunLimit it reached. Set
    //! before Resume().
    void EndAt(uint64_t samples, uint64_t timeSamples, int64_t ticks) {
        sampleLimit_ = samples;
        timeSamples_ = timeSamples;
        timeLimitTicks_ = ticks;
    }

    //! Frames attempted so far, read or failed.
    uint32_t Attempted() const { return attempted_.load(std::memory_order_relaxed); }
    //! Samples delivered so far (those of failed frames not counted).
    uint64_t SamplesDelivered() const { return samplesDelivered_.load(std::memory_order_relaxed); }
    //! Frames the board delivered so far; any thread may ask, also while a read hangs.
    uint64_t FramesDelivered() const { return framesDelivered_.load(std::memory_order_relaxed); }
    //! Frames whose read failed so far while the run went on (lost from the capture).
    uint64_t FramesFailed() const { return framesFailed_.load(std::memory_order_relaxed); }
    //! Counter time at which the latest frame read began (0 before the first): when a read
    //! never returns, the moment the board stopped delivering.
    int64_t ReadStartedAt() const { return readStartedAt_.load(std::memory_order_relaxed); }

    //! The run's stop has begun: from now on nothing read is kept, so a read that fails
    //! loses nothing of the capture. It is counted apart, and no frame after it is handed on
    //! (the collector may not have closed yet), so the file never hides a gap.
    void StopBegun() { stopBegun_.store(true); }

    //! The board's input clock as it reported it. 0 Hz is an external clock, which may pause:
    //! a read that waits at least WaitedReadMs and fails without delivering anything is the
    //! board waiting for its clock, not a board that is gone. Set before Resume().
    void SetInputClock(double hz) {
        inputClockHz_ = hz;
        externalClock_ = hz == 0.0;
    }
    //! A failed read that took this long waited for samples rather than failing at once.
    static constexpr uint32_t WaitedReadMs = 50;
    //! The window hears at most this often that the board is waiting for its clock.
    static constexpr uint32_t ClockWaitReportMs = 5000;
    //! A run in segments: failed and short frames are also noted in feed. Set before Resume().
    void FeedNotesTo(FrameNoteFeed* feed) { tally_.FeedNotesTo(feed); }
    //! A run with a trigger: failed frames are also noted in gaps. Set before Resume().
    void NoteGapsTo(FrameGaps* gaps) { tally_.NoteGapsTo(gaps); }
    //! What became of the frames; valid once the thread has ended.
    const FrameTally& Tally() const { return tally_; }

    //! A frame's duration as the window expects it: 0xFFFFFFFF when it does not fit in 32 bits,
    //! otherwise the low 32 bits (a negative interval included).
    static uint32_t TicksOf(int64_t elapsed) {
        return elapsed > int64_t{0xFFFFFFFF} ? 0xFFFFFFFFu : static_cast<uint32_t>(elapsed);
    }

protected:
    void Execute() override;

private:
    //! Reports the frame just read and passes its buffer on (or releases it). Returns the
    //! read's result as the run sees it (0: a frame was delivered, or a read failed after the
    //! stop, which costs the capture nothing).
    uint32_t Deliver(uint16_t* buffer, uint32_t frameIndex, uint32_t result, uint32_t bytes,
                     uint32_t ticks);
    //! True when the read waited for an external clock that delivered nothing in time.
    bool WaitedForClock(uint32_t result, uint32_t bytes, int64_t readStart, int64_t now) const;
    //! Notes a read that waited for the clock, and tells the window now and then.
    void ClockWaited(int64_t readStart, int64_t now);
    //! Counts a read towards the current run of failures; true when the board has been silent
    //! long enough that reading on is pointless (the window has then been told).
    bool BoardSilent(uint32_t result, int64_t readStart, int64_t now, bool atFrameLimit);
    //! A buffer to read into: one the collector has written and given back when one waits,
    //! else the allocator's next (which is then told to make another); null once the allocator
    //! has failed and has none left.
    uint16_t* EmptyBuffer();
    //! The sample or time limit the run has reached, if any.
    std::optional<RunLimit> LimitReached(int64_t now) const;
    //! True when the board has delivered well beyond what its clock produced since the FIFO
    //! was cleared: it makes samples when asked, and has no FIFO to overrun.
    bool AheadOfItsClock(int64_t now) const;
    //! Waits for the collector's writes to catch up (see CollectorThread::AwaitWriter()), or
    //! for the terminate flag.
    void LetTheWriterCatchUp();

    DeviceLibrary& device_;
    const int32_t deviceIndex_;
    AllocatorThread& allocator_;
    CollectorThread& collector_;
    FramePool& pool_;
    std::shared_ptr<platform::MessagePort> window_;
    const uint32_t frameLimit_;
    std::atomic<uint32_t> attempted_{0};
    uint64_t sampleLimit_ = UINT64_MAX;
    uint64_t timeSamples_ = UINT64_MAX;
    int64_t timeLimitTicks_ = INT64_MAX;
    int64_t clearedAt_ = 0;  //!< Counter time the board's FIFO was cleared
    std::atomic<uint64_t> samplesDelivered_{0};
    FrameTally tally_;           // touched by the thread only while it runs
    uint32_t failedInARow_ = 0;  // touched by the thread only
    int64_t silentSince_ = 0;    //!< Counter time the current run of failures began
    bool diskTooSlowSaid_ = false;
    bool externalClock_ = false;
    double inputClockHz_ = 0.0;  //!< 0: not known
    std::atomic<bool> stopBegun_{false};
    bool failedAfterStop_ = false;  //!< A read failed after the stop began: nothing more is kept
    std::atomic<uint64_t> framesDelivered_{0};
    std::atomic<uint64_t> framesFailed_{0};
    std::atomic<int64_t> readStartedAt_{0};
    int64_t clockWaitSince_ = 0;   //!< Counter time the current wait for the clock began; 0: none
    int64_t clockWaitSaidAt_ = 0;  //!< When the window last heard of it
};
