#include "capture/AllocatorThread.h"

#include <new>

#include "platform/PerformanceCounter.h"
#include "platform/Scheduling.h"

#include "capture/Messages.h"

AllocatorThread::AllocatorThread(FramePool& pool, std::shared_ptr<platform::MessagePort> window)
    : pool_(pool), window_(std::move(window)) {}

AllocatorThread::~AllocatorThread() {
    JoinBeforeDestruction();
    // Buffers made but never taken are not used again.
    ring_.Drain([this](uint16_t* buffer) { pool_.Release(buffer); });
}

void AllocatorThread::Execute() {
    for (;;) {
        FreeSlots.Wait();
        if (Terminated()) return;
        uint16_t* buffer = nullptr;
        try {
            buffer = pool_.Make();
        } catch (const std::bad_alloc&) {
            failed_.store(true);
            // The taker may be waiting on an empty ring: wake it so that it sees the failure.
            ring_.FilledSlots.Release();
            PostMessage(*window_, msg::AllocFailed{static_cast<uint32_t>(pool_.Made())});
            return;
        }
        ring_.Put(buffer);
        if (Terminated()) return;
        RestWhileStocked();
    }
}

void AllocatorThread::RestWhileStocked() {
    // Waking up costs far more than making a buffer, so while the acquisition thread has
    // plenty to take, let its releases pile up and make them in one go. A stop arriving
    // meanwhile is seen once the rest is over, at most RestMs later.
    if (FreeSlots.Count() != 0 || Ready() < RestFrom) return;
    (void)stockLow_.Wait(RestMs);
}

uint16_t* AllocatorThread::Take() {
    for (;;) {
        ring_.FilledSlots.Wait();
        if (uint16_t* buffer = ring_.Remove()) {
            // Refused while a wake-up is already pending, which is just as good.
            if (Ready() < WakeBelow) (void)stockLow_.Release();
            return buffer;
        }
        if (failed_.load()) {
            // Leave the wake-up for any later caller too.
            ring_.FilledSlots.Release();
            return nullptr;
        }
    }
}

bool AllocatorThread::WaitUntilStocked(uint32_t limitMs) {
    const int64_t deadline = platform::QueryPerformanceCounter() +
                             platform::QueryPerformanceFrequency() * limitMs / 1000;
    while (FreeSlots.Wait(0)) {
        FreeSlots.Release();
        if (Ended() || platform::QueryPerformanceCounter() > deadline) return false;
        platform::Sleep(1);
    }
    return true;
}
