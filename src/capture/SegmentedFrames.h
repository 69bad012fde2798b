#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

#include "capture/FrameNoteFeed.h"
#include "capture/SegmentCloser.h"
#include "capture/SegmentSeries.h"
#include "capture/StreamedFrames.h"
#include "platform/Semaphore.h"

//! Frames streamed into a numbered series of files (--split): each segment is closed on a
//! frame boundary once the next frame would take it over its size, or once it spans its time
//! (counted in samples at the board's clock when the board tells it, so the boundaries fall
//! at the same samples in every run; by the computer's clock otherwise), and the next one
//! takes the next frame. Nothing is lost, repeated or held back at a boundary: the segments
//! laid end to end are the file an unsplit run writes.
//!
//! The collector only writes and opens files; closing one (made durable, its sidecar, the
//! index, the segments let go) and the disk's watch are the closer's (SegmentCloser), so that
//! neither the collector nor the acquisition thread ever waits for a close.
//!
//! Re-armed (--rearm) a segment holds one triggered event instead: it opens at the event's
//! first frame and closes once its last is written, so that nothing is open while the run
//! waits for the next trigger.
class SegmentedFrames : public StreamedFrames {
public:
    //! first: segment 1's file, opened (and emptied) by the run's start. clockHz: the board's
    //! clock (0: external). feed: where the acquisition thread notes failed and short frames.
    SegmentedFrames(FramePool& pool, CaptureFile& first, platform::MessagePort& window,
                    uint32_t syncMs, SegmentSeries::Setup setup, FrameNoteFeed& feed);
    ~SegmentedFrames() override;

    void Prepare() override;
    Result Finish() override;

    //! The run's description, which outlives the sink (the window asks it after the stop).
    const std::shared_ptr<SegmentSeries>& Series() const { return series_; }
    //! The segment being written, from 1; any thread may ask.
    uint32_t SegmentIndex() const { return index_.load(std::memory_order_relaxed); }

    //! Re-armed: the frames kept from now on are an event's, which trigger describes (its
    //! sample and time, the history kept); the first of them begins a segment.
    void EventBegins(const TriggerRecord& trigger);
    //! Re-armed: the frames kept so far end the event, for the reason why; stopSample: the
    //! stop condition's sample in its file, when that ended it.
    void EventEnds(StopReason why, std::optional<uint64_t> stopSample);
    bool WriteDue(bool restRanOut) override;

protected:
    bool BeforeBatch() override;
    size_t BatchFrames() const override;
    void Synced() override;

private:
    //! The open segment can take no more: the next frame would take it over its size, or it
    //! spans its time. Never true for an empty one, so that each takes at least a frame.
    bool SegmentFull() const;
    uint64_t SegmentBytes() const { return BytesWritten() - fileStart_; }
    //! The run's sample at which segment index ends by time at the board's clock.
    uint64_t TimeBoundary(uint32_t index) const;
    //! What the open segment holds now; the frames noted before the run's sample notesEnd.
    SegmentFigures Figures(uint64_t notesEnd);
    //! Hands the full segment to the closer and opens the next; false when it cannot be made.
    bool MoveOn();
    //! Hands the open segment to the closer (ended: the event's end, or none: full).
    void CloseSegment(std::optional<SegmentEnd> ended);
    //! Opens the next segment, for the event trigger describes (none: a split); false when it
    //! cannot be made.
    bool OpenNext(std::optional<TriggerRecord> trigger);
    //! Re-armed: the events' ends and beginnings due at the frames written so far.
    bool TakeMarks();
    //! Where the next mark lies, in frames kept; none without one.
    std::optional<size_t> NextMark() const;
    //! Re-armed: failed and short frames noted at the board's stream's samples, placed in the
    //! event's samples (those outside it, up to the stream's streamEnd, are no gap of a
    //! segment).
    FrameNoteFeed::Notes InEvent(FrameNoteFeed::Notes notes, uint64_t streamEnd) const;

    const SplitOptions split_;
    const double clockHz_;
    FrameNoteFeed& feed_;
    std::shared_ptr<SegmentSeries> series_;
    std::unique_ptr<CaptureFile> owned_;  //!< The open segment's file, from the second on
    std::atomic<uint32_t> index_{1};
    size_t framesBefore_ = 0;  //!< Frames written before the open segment
    int64_t openedTicks_ = 0;  //!< When the open segment opened (performance counter)
    //! One close at a time: a segment is handed over only once the one before is closed, so
    //! that a disk slower than the writes holds up the collector (within the backlog the run
    //! allows) rather than piling up open files and segments beyond --keep.
    platform::Semaphore closeSlot_{1, 1};
    //! With --keep: the closer has let the oldest segments go for the next one (MoveOn waits
    //! for it before the next one's first write).
    platform::Semaphore roomMade_{0, 1};
    //! Re-armed: an event's beginning or end, at the frame kept before which it lies.
    struct Mark {
        size_t frame = 0;
        std::optional<TriggerRecord> begins;  //!< The event beginning there
        std::optional<SegmentEnd> ends;       //!< The event ending there
    };
    std::deque<Mark> marks_;
    bool idle_ = false;  //!< Re-armed: no segment is open (between events)
    CaptureFile none_;   //!< What file_ names while no segment is open: never opened
    //! Re-armed: the open segment's first sample in the board's stream.
    uint64_t streamFirst_ = 0;
    uint64_t runFirst_ = 0;  //!< Its first sample among those the run kept
    //! Declared last: it ends (its jobs done) before what its jobs use goes.
    std::unique_ptr<SegmentCloser> closer_;
};
