#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "capture/BufferRing.h"
#include "capture/CaptureFile.h"
#include "capture/ChannelWatch.h"
#include "capture/FrameNoteFeed.h"
#include "capture/FramePool.h"
#include "capture/FrameSink.h"
#include "capture/HeldFrames.h"
#include "capture/SegmentSeries.h"
#include "capture/TriggerGate.h"
#include "capture/TriggerOptions.h"
#include "description/TriggerRecord.h"
#include "device/DeviceLibrary.h"
#include "platform/MessagePort.h"
#include "platform/Semaphore.h"
#include "platform/Thread.h"

class SegmentedFrames;

//! The collector: keeps every frame the acquisition thread hands on, in order, in its frame
//! sink (held until the stop, or written as they come: StreamToFile), and when terminated
//! has the sink finish the capture file and raises output bit 8 once the file is safe.
//!
//! Waking a thread costs far more than collecting a frame, so the collector does not wake for
//! each frame: it rests until WakeAt frames are queued, RestMs have passed or a stop arrives,
//! then takes everything queued in one go (the ring holds 256, so the acquisition thread still
//! has room to spare when the collector wakes).
//!
//! Stopping: set the terminate flag and call Strobe() (the stop sequence releases FilledSlots
//! 42 times). The collector then takes every frame handed on before it noticed the stop, leaves
//! its loop and closes its ring: from then on Hand() refuses frames at once, so the acquisition
//! thread never waits on a collector that has stopped collecting.
class CollectorThread : public platform::Thread {
public:
    static constexpr uint32_t FilledSlotsMaximum = 512;
    //! Frames queued that end the collector's rest...
    static constexpr uint32_t WakeAt = 32;
    //! ...and its longest rest.
    static constexpr uint32_t RestMs = 50;
    //! Frames a source that waits for its reader may run ahead of the file (see AwaitWriter()):
    //! two writes' worth, 2 MiB, so that the collector always has a whole write ready, and the
    //! frames stay few enough to still be in the processor's cache when they are written.
    static constexpr uint32_t ReaderLead = 128;

    //! How the run's capture ended up.
    enum class SaveResult { Pending, Saved, NotSaved, Failed };

    //! file: the run's capture file, opened by the run's start (or not, when that failed: the
    //! save then reports why); it must outlive the collector.
    CollectorThread(FramePool& pool, DeviceLibrary& device, int32_t deviceIndex, CaptureFile& file,
                    std::shared_ptr<platform::MessagePort> window,
                    size_t collectCapacity = CollectCapacity);
    ~CollectorThread() override;

    //! Streaming: the frames go to the file as they arrive (StreamedFrames). The file must
    //! have been rewritten (emptied) already; syncMs > 0 makes what was written durable at
    //! that interval. Set before Resume().
    void StreamToFile(uint32_t syncMs);
    //! Streaming into a numbered series of files (SegmentedFrames): file is the first
    //! segment's, emptied already. Set before Resume(); throws std::system_error when the
    //! segments' closer thread cannot be started.
    void StreamInSegments(uint32_t syncMs, SegmentSeries::Setup setup);
    //! Where the acquisition thread notes failed and short frames for the segments; none
    //! unless streaming in segments.
    FrameNoteFeed* NoteFeed() const { return feed_.get(); }
    //! The description of a run in segments; none otherwise.
    std::shared_ptr<SegmentSeries> Segments() const;
    //! The segment being written (from 1); 0 unless streaming in segments.
    uint32_t SegmentIndex() const;
    //! What the lines did in the frames taken so far (see ChannelWatch); any thread.
    ChannelTally Activity() const { return watch_.Tally(); }

    //! Keeps no more than samples samples: the frame that reaches the mark is cut to it, and
    //! frames after it are given back unwritten. Set before Resume().
    void KeepSamples(uint64_t samples) { keepSamples_ = samples; }
    //! The samples left of the frame cut at that mark; 0 when none was cut. Valid once the
    //! thread has ended.
    uint32_t CutTo() const { return cutTo_; }

    //! What ends a run that keeps its samples from a trigger on, counted from the trigger's
    //! sample: samples kept after it (the sample and time limits in samples, whichever is
    //! less, and which of them that is) and frames kept after it.
    struct AfterTrigger {
        uint64_t samples = UINT64_MAX;
        RunLimit limit = RunLimit::Samples;
        uint32_t frames = UINT32_MAX;
    };
    //! Keeps the samples from a trigger on, with preSamples of history before it (TriggerGate),
    //! and ends the run at the stop condition or at the limits after the trigger, telling the
    //! window (UM_TRIGGERED, UM_FRAMELIMIT). Set before Resume(), instead of KeepSamples().
    void GateBy(const TriggerOptions& trigger, uint64_t preSamples, AfterTrigger after);
    //! --rearm, after GateBy() and StreamInSegments(): each trigger begins an event of its
    //! own, ended by the stop condition or the limits after the trigger, and written as a
    //! segment of its own; the gate then waits for the next. described: what every event's
    //! record says (the conditions, the history asked for); clockHz: the board's clock (0:
    //! external), which times the triggers from StartedAt(). Before Resume().
    void Rearm(const TriggerRecord& described, double clockHz);
    //! When the board's stream began, for the triggers' times; before the first frame.
    void StartedAt(std::chrono::system_clock::time_point at);
    //! Re-armed: the next event's record not yet taken, one for each UM_TRIGGERED posted, in
    //! order; none when all were taken. Any thread.
    std::optional<TriggerRecord> TakeTriggered();
    //! Where the acquisition thread notes failed reads for the gate; null without one.
    FrameGaps* Gaps() const { return gaps_.get(); }
    //! The gate of a run with a trigger; null otherwise.
    const TriggerGate* Gate() const { return gate_.get(); }
    //! When the trigger was met (performance counter; 0 before), and by the computer's clock.
    int64_t TriggeredAtTicks() const { return triggeredTicks_.load(std::memory_order_relaxed); }
    std::chrono::system_clock::time_point TriggeredAt() const;
    //! Frames the gate let go while it waited (whole frames before the capture's first sample).
    uint64_t FramesLetGo() const { return gate_ ? gate_->FramesLetGo() : 0; }
    //! True once the capture reached its end by itself (the stop condition, the limits after
    //! the trigger): what is read from then on is after it.
    bool CaptureEnded() const { return limitTold_.load(std::memory_order_relaxed); }
    //! Samples kept so far, up to the sample mark; any thread may ask.
    uint64_t SamplesKept() const { return keptSamples_.load(std::memory_order_relaxed); }

    //! Keep the frames and write them out; when cleared, every frame is released at once.
    std::atomic<bool> SaveToFile{false};

    //! Releases the collector's FilledSlots count times, as the stop sequence does, and ends
    //! its rest so that it sees a stop at once.
    void Strobe(uint32_t count);
    //! Terminates the collector and wakes it.
    void TellToEnd() override {
        Terminate();
        Strobe(1);
    }

    //! The acquisition thread's side: queues a filled buffer, waiting for a free slot if the
    //! collector is 256 frames behind, and ends the collector's rest once WakeAt frames wait.
    //! False when the collector no longer collects; the caller then still owns the buffer.
    bool Hand(uint16_t* buffer);

    //! The acquisition thread's side, for a source that waits for its reader: once ReaderLead
    //! frames wait unwritten, waits up to timeoutMs until the writes have brought them down to
    //! half that. Such a source would otherwise run as far ahead as the backlog allows, and
    //! every frame would have left the processor's cache long before its turn to be written.
    //! True at once when fewer wait, when the frames are held rather than streamed, or the
    //! collector no longer collects; false when the time ran out first.
    bool AwaitWriter(uint32_t timeoutMs);

    //! Valid once the thread has ended.
    SaveResult Result() const { return result_.load(); }
    //! Frames collected in this run.
    size_t Collected() const { return sink_->Kept(); }
    //! Frames in the capture file so far: the save's progress, as any thread sees it.
    size_t Written() const { return sink_->Written(); }
    //! Streaming: true while the collector holds as many frames unwritten as it may, so that
    //! a frame the board fails to deliver meanwhile is one the disk was too slow for.
    bool Backlogged() const { return sink_->Backlogged(); }
    //! Frames held unwritten.
    uint32_t Waiting() const { return sink_->Waiting(); }
    //! Bytes in the capture file so far.
    uint64_t BytesWritten() const { return sink_->BytesWritten(); }
    //! The checksum of the bytes written, taken as they were written; valid once the thread
    //! has ended.
    const Xxh3Checksum& Checksum() const { return sink_->Checksum(); }
    //! The summary of the samples written, made as they were written (see FrameSink); once
    //! the thread has ended. None when it was given up.
    std::optional<SampleSummary> TakeSummary() { return sink_->TakeSummary(); }
    //! Whether the sink makes the summary (FrameSink::Summarize); before Resume().
    void Summarize(bool summarize) { sink_->Summarize(summarize); }
    //! What raising output bit 8 returned (valid once the capture was saved).
    uint32_t OutputBitResult() const { return outputBitResult_.load(); }

protected:
    void Execute() override;

private:
    void Collect();
    void CollectQueued(bool keep);
    //! Rests until frames or a stop arrive; false when the rest ran out.
    bool Rest();
    //! Cuts a frame that passes the sample mark; false for one wholly beyond it.
    bool WithinSampleMark(uint16_t* buffer);
    //! Keeps a frame within the sample mark, or gives it back.
    void KeepWithinMark(uint16_t* buffer);
    //! A frame of a run with a trigger: through the gate, then the limits after the trigger.
    void Gated(uint16_t* buffer);
    //! A frame of a re-armed run: through the gate, each event marked in the segments.
    void Rearmed(uint16_t* buffer);
    //! The record of the event that has just begun.
    TriggerRecord EventRecord() const;
    //! Tells the window, once, which limit ended the run.
    void TellLimit(RunLimit limit);
    void StopCollecting();
    //! Frames handed on and not yet in the file.
    uint32_t Unwritten() const;

    FramePool& pool_;
    DeviceLibrary& device_;
    const int32_t deviceIndex_;
    CaptureFile& file_;
    std::shared_ptr<platform::MessagePort> window_;

    BufferRing ring_{FilledSlotsMaximum};
    //! Slots of ring_ the acquisition thread may still fill.
    platform::Semaphore FreeSlots{BufferRing::SlotCount, BufferRing::SlotCount};
    //! Ends the collector's rest: released by Hand() at WakeAt queued frames and by Strobe().
    platform::Semaphore wake_{0, 1};
    //! Ends AwaitWriter()'s wait: released after each of the collector's passes that leaves at
    //! most half of ReaderLead frames unwritten, and when it stops collecting.
    platform::Semaphore caughtUp_{0, 1};
    std::atomic<bool> collecting_{true};

    //! Set before Resume(); the collector thread's alone while it runs.
    std::unique_ptr<FrameNoteFeed> feed_;  //!< Before the sink, which uses it
    std::unique_ptr<FrameSink> sink_;
    SegmentedFrames* segments_ = nullptr;  //!< sink_, when streaming in segments
    ChannelWatch watch_;
    bool streamed_ = false;
    uint64_t keepSamples_ = UINT64_MAX;
    std::atomic<uint64_t> keptSamples_{0};  // written by the collector thread only
    std::unique_ptr<FrameGaps> gaps_;
    std::unique_ptr<TriggerGate> gate_;
    AfterTrigger after_;
    std::vector<uint16_t*> passed_;  //!< The gate's frames to keep, reused frame after frame
    uint64_t framesAfterTrigger_ = 0;
    std::atomic<bool> limitTold_{false};
    std::atomic<int64_t> triggeredTicks_{0};
    std::atomic<int64_t> triggeredAtNs_{0};  //!< The computer's clock, since its epoch
    std::optional<TriggerRecord> rearm_;     //!< Re-armed: what every event's record says
    double clockHz_ = 0.0;
    std::atomic<int64_t> startedAtNs_{0};  //!< When the stream began, the computer's clock
    mutable std::mutex triggeredLock_;     //!< Protects triggered_
    //! Events begun whose records the window has not taken yet (bounded: see TakeTriggered).
    std::deque<TriggerRecord> triggered_;

    uint32_t cutTo_ = 0;
    std::atomic<uint32_t> outputBitResult_{0};
    std::atomic<SaveResult> result_{SaveResult::Pending};
};
