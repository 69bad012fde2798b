#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "capture/BufferRing.h"
#include "capture/FramePool.h"
#include "platform/MessagePort.h"
#include "platform/Semaphore.h"
#include "platform/Thread.h"

//! The allocator: keeps a supply of empty, zero-filled frame buffers ahead of need so that the
//! acquisition thread never allocates or zeroes anything while the board streams.
//!
//! It makes InitialBuffers buffers as soon as it runs, then one more for every count released
//! on FreeSlots, which the acquisition thread does once for each buffer it takes. To stop it,
//! set the terminate flag and release FreeSlots once; a buffer being made at that moment still
//! reaches the ring.
//!
//! While its ring is well stocked and no buffer is owed, it rests a little before waiting on
//! FreeSlots again, so that the counts released meanwhile are served in one wake-up rather
//! than one wake-up per frame; a taker that finds the stock running low ends the rest early.
//! Every count still gets exactly one buffer.
//!
//! When memory runs out it posts UM_ALLOCFAILED, ends, and wakes the taker, whose Take() then
//! returns null instead of waiting for a buffer that will never come.
class AllocatorThread : public platform::Thread {
public:
    static constexpr uint32_t InitialBuffers = 30;
    static constexpr uint32_t SlotsMaximum = 32;
    //! The allocator rests only with at least this many buffers ready...
    static constexpr uint32_t RestFrom = InitialBuffers - 2;
    //! ...and a take that leaves fewer than this many ends the rest.
    static constexpr uint32_t WakeBelow = InitialBuffers - 10;
    //! The longest rest; also how long a stop may wait for a resting allocator.
    static constexpr uint32_t RestMs = 20;

    AllocatorThread(FramePool& pool, std::shared_ptr<platform::MessagePort> window);
    ~AllocatorThread() override;

    //! Buffers the allocator is still to make.
    platform::Semaphore FreeSlots{InitialBuffers, SlotsMaximum};

    //! Terminates the allocator and wakes it where it waits for a count.
    void TellToEnd() override {
        Terminate();
        FreeSlots.Release();
    }

    //! The acquisition thread's side: an empty buffer, waiting for one if need be; null once
    //! the allocator has failed and its ring is empty. Does not release FreeSlots.
    uint16_t* Take();

    //! The start sequence's wait: polls FreeSlots (giving each count straight back) until the
    //! allocator has taken all its initial counts, so at least InitialBuffers - 1 buffers are
    //! ready. False when the allocator ended first or limitMs passed.
    bool WaitUntilStocked(uint32_t limitMs);

    //! True once the allocator has run out of memory (and ended).
    bool OutOfMemory() const { return failed_.load(); }

    //! Empty buffers waiting in the ring at this moment (for the start sequence and tests).
    uint32_t Ready() const { return ring_.FilledSlots.Count(); }

protected:
    void Execute() override;

private:
    void RestWhileStocked();

    FramePool& pool_;
    std::shared_ptr<platform::MessagePort> window_;
    BufferRing ring_{SlotsMaximum};
    std::atomic<bool> failed_{false};
    //! Released by a take that leaves the stock low; ends the allocator's rest.
    platform::Semaphore stockLow_{0, 1};
};
