#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "capture/FrameBuffer.h"

//! Makes and releases the frame buffers of one run, and counts them, so that a run can show
//! that every buffer it made was released again.
//!
//! Make() is called by the allocator thread only; Release() from any thread. Each buffer is a
//! zero-filled block of FrameBuffer::BlockBytes(points) bytes and is never reused.
class FramePool {
public:
    //! maxBuffers bounds how many buffers one run may make; past it Make() fails as when memory
    //! is exhausted (a memory budget, and a way to rehearse that failure).
    explicit FramePool(uint32_t points = FramePoints, size_t maxBuffers = SIZE_MAX)
        : points_(points), maxBuffers_(maxBuffers) {}
    FramePool(const FramePool&) = delete;
    FramePool& operator=(const FramePool&) = delete;

    uint32_t Points() const { return points_; }

    //! A new zero-filled buffer (header included); throws std::bad_alloc when memory is out.
    uint16_t* Make();
    //! Gives a buffer back; null is ignored.
    void Release(uint16_t* samples);

    size_t Made() const { return made_.load(std::memory_order_relaxed); }
    size_t Released() const { return released_.load(std::memory_order_relaxed); }
    size_t Live() const { return Made() - Released(); }

private:
    const uint32_t points_;
    const size_t maxBuffers_;
    std::atomic<size_t> made_{0};
    std::atomic<size_t> released_{0};
};
