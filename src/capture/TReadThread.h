#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "capture/BufferRing.h"
#include "capture/CaptureFile.h"
#include "capture/FramePool.h"
#include "device/DeviceLibrary.h"
#include "platform/MessagePort.h"
#include "platform/Semaphore.h"
#include "platform/Thread.h"
#include "record/Xxh3Checksum.h"

//! Entries reserved for the collected frames at the start of a run; the list grows beyond it.
inline constexpr size_t CollectCapacity = 524288;

//! The collector: keeps every frame the acquisition thread hands on, in order, and when
//! terminated writes them all to the capture file, releasing each once it is written, and
//! raises output bit 8.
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
class TReadThread : public platform::Thread {
public:
    static constexpr uint32_t FilledSlotsMaximum = 512;
    //! Frames queued that end the collector's rest...
    static constexpr uint32_t WakeAt = 32;
    //! ...and its longest rest.
    static constexpr uint32_t RestMs = 50;

    //! How the run's capture ended up.
    enum class SaveResult { Pending, Saved, NotSaved, Failed };

    //! Frames a streaming collector may hold unwritten (32 MiB, two seconds at 8 MHz). At the
    //! bound it takes no more until it has written some: the acquisition thread then waits for
    //! room, which a source without a clock of its own simply follows, while a board with a
    //! clock soon loses samples to its full FIFO (see Backlogged()).
    static constexpr size_t PendingBound = 2048;

    //! Streaming: the frames go to the file as they arrive, about a mebibyte per write, and
    //! their buffers back to the pool to be filled again, so a run of any length needs no more
    //! memory than its first seconds. The file must have been rewritten (emptied) already;
    //! syncMs > 0 makes what was written durable at that interval. Set before Resume().
    void StreamToFile(uint32_t syncMs);

    //! Keeps no more than samples samples: the frame that reaches the mark is cut to it, and
    //! frames after it are given back unwritten. Set before Resume().
    void KeepSamples(uint64_t samples) { keepSamples_ = samples; }
    //! The samples left of the frame cut at that mark; 0 when none was cut. Valid once the
    //! thread has ended.
    uint32_t CutTo() const { return cutTo_; }

    //! file: the run's capture file, opened by the run's start (or not, when that failed: the
    //! save then reports why); it must outlive the collector.
    TReadThread(FramePool& pool, DeviceLibrary& device, int32_t deviceIndex, CaptureFile& file,
                std::shared_ptr<platform::MessagePort> window,
                size_t collectCapacity = CollectCapacity);
    ~TReadThread() override;

    //! Keep the frames and write them out; when cleared, every frame is released at once.
    std::atomic<bool> SaveToFile{false};

    //! Releases the collector's FilledSlots count times, as the stop sequence does, and ends
    //! its rest so that it sees a stop at once.
    void Strobe(uint32_t count);

    //! The acquisition thread's side: queues a filled buffer, waiting for a free slot if the
    //! collector is 256 frames behind, and ends the collector's rest once WakeAt frames wait.
    //! False when the collector no longer collects; the caller then still owns the buffer.
    bool Hand(uint16_t* buffer);

    //! Valid once the thread has ended.
    SaveResult Result() const { return result_.load(); }
    //! Frames collected in this run; valid once the thread has ended.
    size_t Collected() const { return collectCount_.load(); }
    //! Frames in the capture file so far: the save's progress, as any thread sees it.
    size_t Written() const { return written_.load(std::memory_order_relaxed); }
    //! Streaming: true while the collector holds PendingBound frames unwritten, so that a frame
    //! the board fails to deliver meanwhile is one the disk was too slow for.
    bool Backlogged() const { return backlogged_.load(std::memory_order_relaxed); }
    //! Streaming: frames held unwritten.
    uint32_t Waiting() const { return waiting_.load(std::memory_order_relaxed); }

    //! Bytes in the capture file so far.
    uint64_t BytesWritten() const { return bytesWritten_.load(std::memory_order_relaxed); }
    //! The checksum of the bytes written, taken as they were written; valid once the thread
    //! has ended.
    const Xxh3Checksum& Checksum() const { return checksum_; }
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
    //! Streaming: writes one batch of the frames held; all: every frame held, batch by batch.
    void WritePending(bool all);
    //! Streaming: gives back every frame held without writing it.
    void DropPending();
    size_t Pending() const { return CollectList.size() - streamHead_; }
    void StopCollecting();
    void Save();
    //! Streaming: writes what is still held, closes the file and raises output bit 8.
    void FinishStream();
    //! Entries first to end - 1 are in the file: their bytes are counted and their buffers go
    //! back now. The caller counts the frames written: a streamed run drops written entries
    //! from the front, so there an index is not a count.
    void ReleaseWritten(size_t first, size_t end);
    void ReleaseCollected();

    FramePool& pool_;
    DeviceLibrary& device_;
    const int32_t deviceIndex_;
    CaptureFile& file_;
    std::shared_ptr<platform::MessagePort> window_;
    const size_t collectCapacity_;

    BufferRing ring_{FilledSlotsMaximum};
    //! Slots of ring_ the acquisition thread may still fill.
    platform::Semaphore FreeSlots{BufferRing::SlotCount, BufferRing::SlotCount};
    //! Ends the collector's rest: released by Hand() at WakeAt queued frames and by Strobe().
    platform::Semaphore wake_{0, 1};

    std::vector<uint16_t*> CollectList;  // touched by the collector thread only while it runs
    bool stream_ = false;
    uint32_t syncMs_ = 0;
    size_t streamHead_ = 0;        //!< Streaming: entries before it are written (and null)
    uint32_t streamError_ = 0;     //!< Streaming: the write that failed; nothing more is written
    std::atomic<bool> backlogged_{false};
    std::atomic<uint32_t> waiting_{0};
    int64_t lastSync_ = 0;
    uint64_t keepSamples_ = UINT64_MAX;
    uint64_t keptSamples_ = 0;  // touched by the collector thread only while it runs
    uint32_t cutTo_ = 0;
    std::atomic<size_t> collectCount_{0};
    std::atomic<size_t> written_{0};
    std::atomic<uint64_t> bytesWritten_{0};
    Xxh3Checksum checksum_;  // touched by the collector thread only while it runs
    std::atomic<uint32_t> outputBitResult_{0};
    std::atomic<SaveResult> result_{SaveResult::Pending};
};
