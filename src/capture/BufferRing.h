#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/Semaphore.h"

//! The hand-off of frame buffer references between one producer thread and one consumer
//! thread: 256 slots, a semaphore counting the references ready to take, and a lock held only
//! while a slot and its index change.
//!
//! Besides FilledSlots, which may also carry wake-ups its owner adds on purpose, the ring
//! counts the references stored and not yet taken (Queued).
//!
//! The ring does not count free slots; its owner bounds the producer (the allocator by the
//! number of buffers it may make, the collector by a semaphore of free slots of its own).
//! A taken slot is cleared, so the references still in the ring can be found and released
//! when a run ends.
//!
//! The consumer may close the ring: later stores are refused, so the producer keeps (and must
//! release) what it could not hand on.
class BufferRing {
public:
    static constexpr size_t SlotCount = 256;

    explicit BufferRing(uint32_t filledSlotsMaximum) : FilledSlots(0, filledSlotsMaximum) {}
    BufferRing(const BufferRing&) = delete;
    BufferRing& operator=(const BufferRing&) = delete;

    //! References ready to take (plus any wake-ups the owner adds on purpose).
    platform::Semaphore FilledSlots;

    //! Producer: stores the reference and makes it ready to take. False when the ring is
    //! closed. queued, when given, receives the references queued right after this one.
    bool Put(uint16_t* reference, uint32_t* queued = nullptr) {
        if (!Store(reference, queued)) return false;
        FilledSlots.Release();
        return true;
    }

    //! References stored and not yet taken.
    uint32_t Queued() const { return queued_.load(); }

    //! Consumer: waits for a reference and takes it.
    uint16_t* Take() {
        FilledSlots.Wait();
        return Remove();
    }

    //! Stores without making it ready; false (and nothing stored) when the ring is closed.
    bool Store(uint16_t* reference, uint32_t* queued = nullptr) {
        std::lock_guard lock(RingLock);
        if (closed_) return false;
        Slots[PutIndex++] = reference;
        const uint32_t now = queued_.fetch_add(1) + 1;
        if (queued != nullptr) *queued = now;
        return true;
    }

    //! Takes the reference at TakeIndex without waiting; null when that slot is empty (a
    //! wake-up without a reference), in which case TakeIndex stays put.
    uint16_t* Remove() {
        std::lock_guard lock(RingLock);
        uint16_t* reference = Slots[TakeIndex];
        if (reference == nullptr) return nullptr;
        Slots[TakeIndex++] = nullptr;
        queued_.fetch_sub(1);
        return reference;
    }

    //! Refuses all later stores.
    void Close() {
        std::lock_guard lock(RingLock);
        closed_ = true;
    }

    //! Hands every reference still in the ring to release(), and empties the ring.
    template <typename Release>
    void Drain(Release release) {
        std::lock_guard lock(RingLock);
        for (uint16_t*& reference : Slots) {
            if (reference != nullptr) release(reference);
            reference = nullptr;
        }
        queued_.store(0);
    }

private:
    std::mutex RingLock;  //!< Protects Slots, PutIndex, TakeIndex and closed_
    std::array<uint16_t*, SlotCount> Slots{};
    uint8_t PutIndex = 0;   // wraps from 255 to 0
    uint8_t TakeIndex = 0;  // wraps from 255 to 0
    bool closed_ = false;
    std::atomic<uint32_t> queued_{0};
};
