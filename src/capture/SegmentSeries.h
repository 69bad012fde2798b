#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "capture/CaptureFile.h"
#include "capture/FrameNoteFeed.h"
#include "capture/Messages.h"
#include "capture/SplitOptions.h"
#include "description/RunIndex.h"
#include "description/RunRecord.h"
#include "description/SampleSummary.h"
#include "description/StopReason.h"
#include "description/TriggerRecord.h"
#include "platform/DiskSpace.h"
#include "platform/MessagePort.h"

//! How the event a segment holds ended (--rearm): its segment's stop reason, and the stop
//! condition's sample in its file when that ended it.
struct SegmentEnd {
    StopReason why = StopReason::Unknown;
    std::optional<uint64_t> stopSample;
};

//! What the collector knows of a segment at one moment, for its series to describe it.
struct SegmentFigures {
    uint32_t index = 0;
    uint64_t bytes = 0;    //!< In its file (for a sync: made durable)
    uint64_t frames = 0;   //!< Frames in its file
    std::string checksum;  //!< XXH3-64 of those bytes, as hex
    //! A compressed segment once its file is finished: the file's own figures.
    std::optional<RunRecord::CompressedFile> compressed;
    //! Failed and short frames noted since its last figures, atSample counted in the run.
    FrameNoteFeed::Notes notes;
    //! Once it holds all it will: the summary of its samples (without its gaps).
    std::shared_ptr<const SampleSummary> summary;
    //! Re-armed: its event has ended, and how (none: a split, or the run's stop).
    std::optional<SegmentEnd> ended;
};

//! The description of a run in segments on the disk: each segment's sidecar, the run's index,
//! the segments let go (--keep, --keep-free) and the watch on the disk's free space. Its
//! work is done on the segment closer's thread, one step at a time in the collector's order,
//! except Finish(), which the run's stop calls once that thread has ended; what it has said
//! may be asked from any thread (Entry, TakeProblems).
//!
//! It tells the window of each segment closed or let go, of what it could not write or
//! remove, and of a disk down to its free-space mark (UM_SEGMENT).
class SegmentSeries {
public:
    //! Asks a disk's space for a path (platform::QueryDiskSpace; tests give a disk of their own).
    using DiskSpaceQuery = std::function<uint32_t(const std::string&, platform::DiskSpace&)>;

    struct Setup {
        std::string capturePath;   //!< The run's capture path: the index and series are beside it
        RunRecord base;            //!< What every segment shares: board, clock, device library
        SplitOptions split;        //!< keepFreeBytes absent: the default for the disk
        DiskSpaceQuery diskSpace;  //!< Empty: the system's
        //! The run makes its capture durable (--sync): so are the segments closed, their
        //! sidecars and the index. Otherwise they are left to the system as an unsplit
        //! capture is: a sidecar made durable would, on common file systems, force everything
        //! written before it out to the disk as well, and the run would go at the disk's pace.
        bool durable = false;
        //! The segments are written compressed (their names end in .zst).
        bool compressed = false;
    };

    SegmentSeries(Setup setup, platform::MessagePort& window);

    //! Segment index has opened at the run's sample firstSample, at moment now: its sidecar
    //! (open, 0 bytes) and the index are written. trigger: re-armed, the event it holds.
    void Opened(uint32_t index, uint64_t firstSample, std::chrono::system_clock::time_point now,
                const std::optional<TriggerRecord>& trigger = std::nullopt);
    //! Re-armed: the first event came while segment 1, empty, was open: it holds that event.
    void EventBegan(const TriggerRecord& trigger);
    //! What the open segment holds has been made durable: its sidecar says so.
    void Durable(const SegmentFigures& figures);
    //! The open segment is full: its file is made durable (with --sync) and closed, then its
    //! sidecar and the index are written, and the oldest segments beyond --keep let go.
    void Closed(const SegmentFigures& figures, CaptureFile& file);
    //! The open segment is full and the next about to open: the oldest closed segments beyond
    //! --keep go now, the full one counted among the kept.
    void MakeRoomForNext() { ApplyKeep(1); }
    //! The last segment holds all it will: its figures, until Finish() describes it.
    void Written(const SegmentFigures& figures);
    //! The disk's free space against its mark (keep-free): below it, the oldest closed segment
    //! goes (with --keep) until it is back above, else the window hears the run must stop.
    //! Asked between the closer's jobs, five times a second at least, so the disk falls below
    //! the mark by no more than the run writes meanwhile.
    void WatchDisk();

    //! The run's stop, once the closer has ended: the last segment's sidecar for good (with
    //! the run's stop reason and the frames noted last, rest), and the index with the whole
    //! run's record, ended. What could not be written, one sentence each (the window is not
    //! told of these: the stop says them).
    std::vector<std::string> Finish(const RunRecord& run, const FrameNoteFeed::Notes& rest);

    const std::string& CapturePath() const { return capturePath_; }
    //! Segments, sidecars and index are made durable (--sync).
    bool Durable() const { return durable_; }
    //! The index's path.
    const std::string& IndexPath() const { return indexPath_; }
    //! The index's last write succeeded.
    bool IndexWritten() const { return indexWritten_; }
    //! The free space the run leaves on the disk.
    uint64_t KeepFreeBytes() const { return keepFree_; }
    //! The segment as the index lists it now; none for an index not (yet) made.
    std::optional<SegmentEntry> Entry(uint32_t index) const;
    //! What could not be written or removed since last asked, one sentence each.
    std::vector<std::string> TakeProblems();
    //! The last segment's close and the segments let go by Finish(), in order: for the window
    //! to say before its run's last line, as it says those of the run (UM_SEGMENT).
    std::vector<msg::Segment> TakeToldAtStop();
    //! The failed frames whose gaps lie in the segments, all told, and the first of them
    //! (RunRecord::NotesKept) at the run's samples.
    struct Gaps {
        uint64_t count = 0;
        std::vector<FrameNote> listed;
    };
    Gaps GapsKept() const;
    //! Segments made so far, and how many of them were let go.
    struct Counts {
        uint32_t made = 0;
        uint32_t letGo = 0;
    };
    Counts SegmentCounts() const;

    //! Segment index's file (beside the capture path; .zst when compressed).
    std::string SegmentPath(uint32_t index) const;
    //! The segments are written compressed.
    bool Compressed() const { return compressed_; }

private:
    std::string SegmentName(uint32_t index) const;
    //! Adds the figures to the open segment's record and its entry.
    void Absorb(const SegmentFigures& figures);
    void NoteFrames(const FrameNoteFeed::Notes& notes);
    void WriteSidecar();
    //! The closed segment's summary beside it, with the gaps its record lists.
    void WriteSummary(const std::shared_ptr<const SampleSummary>& summary);
    void WriteIndex();
    //! Lets the oldest closed segment go; false when there is none to let go.
    bool LetGoOldest(SegmentEvent why);
    //! Lets the oldest closed segments go until, with closing more about to close, no more
    //! than --keep are.
    void ApplyKeep(uint64_t closing = 0);
    //! Re-armed: the open segment holds the event trigger describes; after the one before.
    void Hold(const TriggerRecord& trigger);
    //! Re-armed: the segment closing now holds an event that ended so.
    void EventEnded(const SegmentEnd& ended);
    //! The index's run from the run's record at the stop; under mutex_.
    void Describe(const RunRecord& run);
    uint64_t ClosedCount() const;
    SegmentEntry& Current();
    void Problem(std::string text);
    void Tell(SegmentEvent event, uint32_t index);

    const std::string capturePath_;
    const std::string indexPath_;
    const SplitOptions split_;
    const bool durable_;
    const bool compressed_;
    DiskSpaceQuery diskSpace_;
    platform::MessagePort& window_;
    uint64_t keepFree_ = 0;

    mutable std::mutex mutex_;  //!< Protects index_, problems_ and toldAtStop_
    RunIndex index_;
    std::vector<std::string> problems_;
    //! What Finish() closed and let go: the stop's caller says it before the run's last line,
    //! where a message posted now would arrive after it.
    std::vector<msg::Segment> toldAtStop_;

    // The closer's alone (then Finish()'s).
    RunRecord current_;                                 //!< The open (or last) segment's record
    std::shared_ptr<const SampleSummary> lastSummary_;  //!< The last segment's, for Finish()
    std::chrono::system_clock::time_point firstOpened_{};
    std::chrono::system_clock::time_point currentOpened_{};
    std::map<uint32_t, bool> notRemovable_;  //!< Segments whose removal failed
    uint64_t framesBefore_ = 0;              //!< Frames in the segments before the open one
    bool lowSpaceTold_ = false;
    bool finishing_ = false;
    bool indexWritten_ = false;  //!< Finish() runs: problems go to its caller
    //! Re-armed: the last segment was closed at its event's end (the run waits for the next).
    bool currentClosed_ = false;
    //! Re-armed: the segment closed last, whose sidecar learns the next one's name when it opens.
    std::optional<RunRecord> previous_;
    //! Re-armed: the board's stream's samples up to the end of the last event closed.
    uint64_t streamKept_ = 0;
};
