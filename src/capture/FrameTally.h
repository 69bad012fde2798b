#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "capture/FrameGaps.h"
#include "capture/FrameNoteFeed.h"
#include "description/FrameNote.h"
#include "description/RunRecord.h"

//! What became of each frame the acquisition thread attempted, for the run's record: frames
//! delivered and kept, failed (with where their gap lies in the capture file), short or with an
//! odd byte count, and read after the collector had stopped collecting.
//!
//! Written by the acquisition thread alone and read once it has ended.
class FrameTally {
public:
    //! Notes kept per kind of frame; the counts go on beyond them.
    static constexpr size_t NotesKept = RunRecord::NotesKept;

    explicit FrameTally(uint32_t framePoints) : framePoints_(framePoints) {}

    //! A run in segments: every failed and short frame is also noted there (not only the
    //! first NotesKept), so that each segment's sidecar can list its own.
    void FeedNotesTo(FrameNoteFeed* feed) { feed_ = feed; }
    //! A run with a trigger: every failed frame's place is also noted there.
    void NoteGapsTo(FrameGaps* gaps) { gaps_ = gaps; }

    //! A read that failed with code; its samples never reach the file.
    void Failed(uint32_t frame, uint32_t code);
    //! A read that failed once the run's stop had begun: nothing of the capture is lost.
    void FailedAfterStop() { ++failedAfterStop_; }
    //! A frame delivered (oddBytes: its byte count was odd, and it was kept).
    void Delivered(bool oddBytes);
    //! The frame just delivered, with samples samples, reached the collector, so the file will
    //! hold it; a short one is noted. One that was not kept is no short frame of the capture.
    void Kept(uint32_t frame, uint32_t samples);
    //! The frame just delivered came after the collector had stopped collecting.
    void NotKept() { ++notKept_; }

    uint64_t Delivered() const { return delivered_; }
    uint64_t FailedCount() const { return failed_; }
    const std::vector<FrameNote>& FailedFrames() const { return failedFrames_; }
    uint64_t ShortCount() const { return short_; }
    const std::vector<FrameNote>& ShortFrames() const { return shortFrames_; }
    uint64_t OddByteCounts() const { return odd_; }
    uint64_t Overruns() const { return overruns_; }
    uint64_t NotKeptCount() const { return notKept_; }
    uint64_t FailedAfterStopCount() const { return failedAfterStop_; }

private:
    const uint32_t framePoints_;
    FrameNoteFeed* feed_ = nullptr;
    FrameGaps* gaps_ = nullptr;
    uint64_t samplesKept_ = 0;  //!< Samples handed to the collector: where the next gap lies
    uint64_t delivered_ = 0;
    uint64_t failed_ = 0;
    uint64_t short_ = 0;
    uint64_t odd_ = 0;
    uint64_t overruns_ = 0;
    uint64_t notKept_ = 0;
    uint64_t failedAfterStop_ = 0;
    std::vector<FrameNote> failedFrames_;
    std::vector<FrameNote> shortFrames_;
};
