#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "capture/BufferRing.h"
#include "capture/FramePool.h"
#include "device/DeviceLibrary.h"
#include "platform/MessagePort.h"
#include "platform/Semaphore.h"
#include "platform/Thread.h"

//! Entries reserved for the collected frames at the start of a run; the list grows beyond it.
inline constexpr size_t CollectCapacity = 524288;

//! The collector: keeps every frame the acquisition thread hands on, in order, and when
//! terminated writes them all to the capture file, raises output bit 8 and releases them.
//!
//! Stopping: set the terminate flag and release FilledSlots (the stop sequence does so 42
//! times, so it wakes whatever is queued). The collector leaves its loop at its next terminate
//! test and closes its ring: from then on Hand() refuses frames at once, so the acquisition
//! thread never waits on a collector that has stopped collecting.
class TReadThread : public platform::Thread {
public:
    static constexpr uint32_t FilledSlotsMaximum = 512;

    //! How the run's capture ended up.
    enum class SaveResult { Pending, Saved, NotSaved, Failed };

    TReadThread(FramePool& pool, DeviceLibrary& device, int32_t deviceIndex,
                std::string captureFileName, std::shared_ptr<platform::MessagePort> window,
                size_t collectCapacity = CollectCapacity);
    ~TReadThread() override;

    //! Keep the frames and write them out; when cleared, every frame is released at once.
    std::atomic<bool> SaveToFile{false};

    //! Wakes the collector count times (its FilledSlots), as the stop sequence does.
    void Strobe(uint32_t count);

    //! The acquisition thread's side: queues a filled buffer, waiting for a free slot if the
    //! collector is 256 frames behind. False when the collector no longer collects; the
    //! caller then still owns the buffer.
    bool Hand(uint16_t* buffer);

    //! Valid once the thread has ended.
    SaveResult Result() const { return result_.load(); }
    //! Frames collected in this run; valid once the thread has ended.
    size_t Collected() const { return collectCount_.load(); }

protected:
    void Execute() override;

private:
    void Collect();
    void StopCollecting();
    void Save();
    void ReleaseCollected();

    FramePool& pool_;
    DeviceLibrary& device_;
    const int32_t deviceIndex_;
    const std::string captureFileName_;
    std::shared_ptr<platform::MessagePort> window_;
    const size_t collectCapacity_;

    BufferRing ring_{FilledSlotsMaximum};
    //! Slots of ring_ the acquisition thread may still fill.
    platform::Semaphore FreeSlots{BufferRing::SlotCount, BufferRing::SlotCount};

    std::vector<uint16_t*> CollectList;  // touched by the collector thread only while it runs
    std::atomic<size_t> collectCount_{0};
    std::atomic<SaveResult> result_{SaveResult::Pending};
};
