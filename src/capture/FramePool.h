#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "capture/FrameBuffer.h"

//! Makes and releases the frame buffers of one run, and counts them, so that a run can show
//! that every buffer it made was released again.
//!
//! Buffers are carved from large regions taken from the operating system in one go and
//! faulted in up front: touching fresh memory page by page costs far more than the frames'
//! data rate allows, while a whole region arrives zero-filled at a fraction of that cost.
//! Regions of 2 MiB and more are backed by large pages where the system allows, which takes
//! one fault per 2 MiB instead of one per 4 KiB. A region goes back to the system once every
//! buffer carved from it has been released, so a run's memory is returned as its buffers are.
//!
//! Make() is called by the allocator thread only; Release(), Recycle() and TakeRecycled() from
//! any thread. A new buffer is a zero-filled block (SampleCount header, then the samples). A
//! run that writes its frames as it goes recycles each written buffer instead of releasing it:
//! Make() or TakeRecycled() hands it out again (as it was, not cleared: only the samples a read
//! reports are ever written), so such a run takes no new memory once its first buffers are
//! made.
class FramePool {
public:
    //! Buffers carved from one region: with its head they fill 4 MiB, two large pages, all
    //! but 16 KiB, so that rounding a region up to whole large pages wastes next to nothing.
    static constexpr uint32_t DefaultBuffersPerRegion = 254;

    //! maxBuffers bounds how many buffers one run may make; past it Make() fails as when memory
    //! is exhausted (a memory budget, and a way to rehearse that failure).
    explicit FramePool(uint32_t points = FramePoints, size_t maxBuffers = SIZE_MAX,
                       uint32_t buffersPerRegion = DefaultBuffersPerRegion);
    ~FramePool();
    FramePool(const FramePool&) = delete;
    FramePool& operator=(const FramePool&) = delete;

    uint32_t Points() const { return points_; }

    //! A new zero-filled buffer (header included); throws std::bad_alloc when memory is out.
    uint16_t* Make();
    //! Gives a buffer back; null is ignored.
    void Release(uint16_t* samples);
    //! Gives a buffer back for Make() or TakeRecycled() to hand out again. It does not count as
    //! made again when it is, and is not live while it waits.
    void Recycle(uint16_t* samples);
    //! The buffer recycled last, as it was; null when none waits. Any thread may take one: it
    //! needs no making, and the one written last is the likeliest still in the processor's
    //! cache.
    uint16_t* TakeRecycled();

    //! Buffers made from fresh memory.
    size_t Made() const { return made_.load(std::memory_order_relaxed); }
    size_t Released() const { return released_.load(std::memory_order_relaxed); }
    //! Buffers handed out and not yet given back.
    size_t Live() const;
    //! Regions currently taken from the operating system.
    size_t Regions() const { return regions_.load(std::memory_order_relaxed); }

private:
    struct Region;

    //! Where a buffer's region pointer lies: at the start of its slot.
    static Region** RegionPointerOf(uint16_t* samples);

    Region* MapRegion();
    void UnmapRegion(Region* region);
    //! Counts one buffer of region as released; the last one returns the region.
    void ReleaseFrom(Region* region);

    const uint32_t points_;
    const size_t maxBuffers_;
    const uint32_t buffersPerRegion_;
    const size_t stride_;  //!< Bytes from one block to the next, region pointer included

    Region* current_ = nullptr;  // the allocator thread's region being carved
    mutable std::mutex recycledLock_;
    std::vector<uint16_t*> recycled_;  //!< Buffers waiting to be handed out again
    std::atomic<size_t> made_{0};
    std::atomic<size_t> released_{0};
    std::atomic<size_t> regions_{0};
};
