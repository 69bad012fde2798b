#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "capture/CaptureFile.h"
#include "capture/FramePool.h"
#include "capture/Messages.h"
#include "description/SampleSummary.h"
#include "description/Xxh3Checksum.h"
#include "platform/MessagePort.h"

//! Where the collector puts the frames it keeps, in order: held in memory until the stop
//! (HeldFrames) or written to the capture file as they come (StreamedFrames). Either way the
//! stop's Finish() leaves every kept frame in the file, closed, or says why not; the
//! collector itself has one path for both.
//!
//! Keep(), WriteDue(), Finish() and Drop() are the collector thread's; the counts may be read
//! from any thread.
class FrameSink {
public:
    //! How the capture ended up: Saved, or Failed (a UM_SAVEFAILED has said why).
    enum class Result { Saved, Failed };

    FrameSink(FramePool& pool, CaptureFile& file, platform::MessagePort& window);
    virtual ~FrameSink();
    FrameSink(const FrameSink&) = delete;
    FrameSink& operator=(const FrameSink&) = delete;

    //! Called once before the first frame, when the run keeps its frames.
    virtual void Prepare() {}
    //! Whether the collector should leave the frames queued for now: queued wait in its ring,
    //! stopping says a stop has come (which takes everything queued all the same).
    virtual bool Full(uint32_t queued, bool stopping);
    //! False once the sink takes no more frames (its file failed).
    bool Accepting() const { return error_ == 0; }
    //! Takes a frame to keep; the sink gives its buffer back once it is written or dropped.
    void Keep(uint16_t* frame);
    //! Between the collector's takes: writes what is due. True when it wrote a full batch and
    //! more may be due at once, so the collector should not rest.
    virtual bool WriteDue(bool restRanOut);
    //! The stop: every frame still held goes to the file, which is closed.
    virtual Result Finish() = 0;
    //! Gives back every frame still held, unwritten.
    void Drop();

    //! Frames kept so far.
    size_t Kept() const { return kept_.load(std::memory_order_relaxed); }
    //! Frames in the capture file so far: the save's progress, as any thread sees it.
    size_t Written() const { return written_.load(std::memory_order_relaxed); }
    //! Bytes in the capture file so far.
    uint64_t BytesWritten() const { return bytesWritten_.load(std::memory_order_relaxed); }
    //! Frames held unwritten.
    uint32_t Waiting() const { return waiting_.load(std::memory_order_relaxed); }
    //! True while the sink holds as many frames unwritten as it may (see StreamedFrames).
    bool Backlogged() const { return backlogged_.load(std::memory_order_relaxed); }
    //! The checksum of the bytes written, taken as they were written; valid once the
    //! collector has ended.
    const Xxh3Checksum& Checksum() const { return checksum_; }
    //! The summary of the samples written, made as they were written (the checksum and the
    //! gaps left to the caller); call once the collector has ended. None when the sink makes
    //! none (a capture held in memory), or when it was given up (see SummaryThread).
    virtual std::optional<SampleSummary> TakeSummary() { return std::nullopt; }
    //! Whether the summary is made (by default it is, where the sink makes one); set before the
    //! first frame. A capture that gets no sidecar gets no summary either.
    void Summarize(bool summarize) { summarize_ = summarize; }

protected:
    size_t Pending() const { return frames_.size() - head_; }
    //! Entries first to end - 1 are in the file: their bytes are counted and their buffers
    //! go back now (GiveBack), unless handedOver (another owner gives them back). The caller
    //! counts the frames written.
    void ReleaseWritten(size_t first, size_t end, bool handedOver = false);
    //! A written frame's buffer: released (memory back) or recycled (filled again).
    virtual void GiveBack(uint16_t* frame) = 0;
    //! Tells the window where saving failed; nothing more is kept from now on.
    void Fail(SaveStage stage, uint32_t error);
    //! Closes the file after the last write (writeError: that write's failure, 0: none;
    //! failures already told are not told again). Saved when all went well.
    Result CloseFile(uint32_t writeError);

    FramePool& pool_;
    CaptureFile* file_;  //!< The file written now (a run in segments moves on to the next)
    platform::MessagePort& window_;
    std::vector<uint16_t*> frames_;  //!< Kept frames; entries before head_ are written (null)
    size_t head_ = 0;
    uint32_t error_ = 0;  //!< The failure told; nothing is written after it
    std::atomic<size_t> kept_{0};
    std::atomic<size_t> written_{0};
    std::atomic<uint64_t> bytesWritten_{0};
    std::atomic<uint32_t> waiting_{0};
    std::atomic<bool> backlogged_{false};
    Xxh3Checksum checksum_;
    bool summarize_ = true;
};
