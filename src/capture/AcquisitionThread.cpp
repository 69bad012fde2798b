#include "capture/AcquisitionThread.h"

#include <algorithm>

#include "capture/AllocatorThread.h"
#include "capture/CollectorThread.h"
#include "capture/Messages.h"
#include "platform/PerformanceCounter.h"
#include "platform/Scheduling.h"

AcquisitionThread::AcquisitionThread(DeviceLibrary& device, int32_t deviceIndex,
                                     AllocatorThread& allocator, CollectorThread& collector,
                                     FramePool& pool, std::shared_ptr<platform::MessagePort> window,
                                     uint32_t frameLimit)
    : device_(device),
      deviceIndex_(deviceIndex),
      allocator_(allocator),
      collector_(collector),
      pool_(pool),
      window_(std::move(window)),
      frameLimit_(std::min(frameLimit, MostFrames)),
      tally_(static_cast<uint32_t>(pool.Points())) {}

AcquisitionThread::~AcquisitionThread() {
    JoinBeforeDestruction();
}

void AcquisitionThread::Execute() {
    platform::RaiseThreadPriority();
    const auto index = static_cast<uint32_t>(deviceIndex_);
    int32_t frameCounter = 0;
    int64_t now = platform::QueryPerformanceCounter();
    for (;;) {
        const int64_t start = now;
        if (frameCounter != 0 && AheadOfItsClock(now)) LetTheWriterCatchUp();
        uint16_t* buffer = EmptyBuffer();
        if (buffer == nullptr) {
            // The allocator ran out of memory and has told the window; nothing more to read into.
            Terminate();
            return;
        }
        if (frameCounter == 0) {
            device_.VELMOR_ClearFIFO(index, 0);
            clearedAt_ = platform::QueryPerformanceCounter();
        }
        uint32_t bytes = 0;
        const int64_t readStart = platform::QueryPerformanceCounter();
        readStartedAt_.store(readStart, std::memory_order_relaxed);
        const uint32_t result =
            device_.DIO_StreamFrame(index, static_cast<uint32_t>(pool_.Points()), buffer, &bytes);
        now = platform::QueryPerformanceCounter();
        uint32_t outcome = 0;
        if (WaitedForClock(result, bytes, readStart, now)) {
            // Nothing was delivered, so nothing was lost: the clock will come back.
            pool_.Release(buffer);
            ClockWaited(readStart, now);
        } else {
            clockWaitSince_ = 0;
            outcome = Deliver(buffer, static_cast<uint32_t>(frameCounter), result, bytes,
                              TicksOf(now - start));
        }

        if (outcome == 0) samplesDelivered_.fetch_add(bytes >> 1, std::memory_order_relaxed);
        ++frameCounter;
        attempted_.store(static_cast<uint32_t>(frameCounter), std::memory_order_relaxed);
        const bool atFrameLimit = static_cast<uint32_t>(frameCounter) >= frameLimit_;
        if (BoardSilent(outcome, start, now, atFrameLimit)) {
            Terminate();
        } else if (const std::optional<RunLimit> limit = LimitReached(now)) {
            Terminate();
            PostMessage(*window_, msg::LimitReached{*limit});
        } else if (atFrameLimit) {
            Terminate();
            PostMessage(*window_, msg::LimitReached{RunLimit::Frames});
        }
        if (Terminated()) return;
    }
}

uint16_t* AcquisitionThread::EmptyBuffer() {
    // A streamed run's written buffers come back to the pool; one of those needs no making,
    // so it is taken here rather than through the allocator, whose thread then sleeps.
    if (uint16_t* recycled = pool_.TakeRecycled()) return recycled;
    uint16_t* buffer = allocator_.Take();
    if (buffer != nullptr) allocator_.FreeSlots.Release();
    return buffer;
}

std::optional<RunLimit> AcquisitionThread::LimitReached(int64_t now) const {
    if (SamplesDelivered() >= sampleLimit_) return RunLimit::Samples;
    if (SamplesDelivered() >= timeSamples_ || now - clearedAt_ >= timeLimitTicks_)
        return RunLimit::Time;
    return std::nullopt;
}

bool AcquisitionThread::AheadOfItsClock(int64_t now) const {
    if (inputClockHz_ <= 0.0) return false;
    const double seconds =
        static_cast<double>(now - clearedAt_) /
        static_cast<double>(std::max<int64_t>(platform::QueryPerformanceFrequency(), 1));
    // Twice the clock's samples and two frames: no board with a clock comes near that.
    return static_cast<double>(SamplesDelivered()) >
           2.0 * (inputClockHz_ * seconds + static_cast<double>(pool_.Points()));
}

void AcquisitionThread::LetTheWriterCatchUp() {
    while (!collector_.AwaitWriter(CollectorThread::RestMs) && !Terminated()) {
    }
}

bool AcquisitionThread::WaitedForClock(uint32_t result, uint32_t bytes, int64_t readStart,
                                       int64_t now) const {
    if (!externalClock_ || result == 0 || bytes != 0) return false;
    return (now - readStart) * 1000 >=
           int64_t{WaitedReadMs} * platform::QueryPerformanceFrequency();
}

void AcquisitionThread::ClockWaited(int64_t readStart, int64_t now) {
    const int64_t frequency = std::max<int64_t>(platform::QueryPerformanceFrequency(), 1);
    if (clockWaitSince_ == 0) {
        clockWaitSince_ = readStart;
        clockWaitSaidAt_ = 0;
    }
    if (clockWaitSaidAt_ != 0 &&
        (now - clockWaitSaidAt_) * 1000 < int64_t{ClockWaitReportMs} * frequency) {
        return;
    }
    clockWaitSaidAt_ = now;
    const int64_t waitedMs = (now - clockWaitSince_) * 1000 / frequency;
    PostMessage(*window_,
                msg::ClockWait{static_cast<uint32_t>(std::min<int64_t>(waitedMs, UINT32_MAX))});
}

bool AcquisitionThread::BoardSilent(uint32_t result, int64_t readStart, int64_t now,
                                    bool atFrameLimit) {
    if (result == 0) {
        failedInARow_ = 0;
        return false;
    }
    if (failedInARow_++ == 0) silentSince_ = readStart;
    if (failedInARow_ < SilentReads) return false;
    const int64_t silentMs =
        (now - silentSince_) * 1000 / std::max<int64_t>(platform::QueryPerformanceFrequency(), 1);
    // At the frame limit the silence is the better reason to give, however short it was.
    if (silentMs < SilenceMs && !atFrameLimit) return false;
    PostMessage(
        *window_,
        msg::BoardSilent{static_cast<uint32_t>(std::min<int64_t>(silentMs, UINT32_MAX)), result});
    return true;
}

uint32_t AcquisitionThread::Deliver(uint16_t* buffer, uint32_t frameIndex, uint32_t result,
                                    uint32_t bytes, uint32_t ticks) {
    const uint32_t samples = bytes >> 1;
    FrameBuffer::SampleCount(buffer) = samples;
    // A library that claims more than the buffer holds has either overrun it or miscounted;
    // either way the frame cannot be trusted.
    if (result == 0 && samples > pool_.Points()) result = kFrameErrorOversized;
    const bool afterStop = stopBegun_.load() || Terminated();
    if (result != 0 && afterStop) {
        // Shown, but no loss: whatever it would have held comes after the capture's end.
        PostMessage(*window_, msg::FrameError{frameIndex, result});
        pool_.Release(buffer);
        tally_.FailedAfterStop();
        failedAfterStop_ = true;
        return 0;
    }
    if (result != 0) {
        // A streaming collector that holds all it may while the board's FIFO overruns: the
        // disk is too slow, and the board loses samples waiting for it. Said once; the window
        // stops the run. Other failures are the board's own, whatever the collector holds.
        if (result == DeviceLibrary::OverrunError && collector_.Backlogged() && !diskTooSlowSaid_) {
            PostMessage(*window_, msg::DiskTooSlow{collector_.Waiting()});
            diskTooSlowSaid_ = true;
        }
        PostMessage(*window_, msg::FrameError{frameIndex, result});
        pool_.Release(buffer);
        tally_.Failed(frameIndex, result);
        framesFailed_.fetch_add(1, std::memory_order_relaxed);
        return result;
    }
    framesDelivered_.fetch_add(1, std::memory_order_relaxed);
    PostMessage(*window_, msg::FrameDone{samples, ticks});
    // Once the collector has stopped collecting, frames handed on would never be written; after
    // a read that failed at the stop none is, so that the file never hides its gap.
    const bool kept = !failedAfterStop_ && collector_.Hand(buffer);
    // The whole samples are kept; the lost half sample is reported like any other frame error
    // so that the capture does not count as complete. A frame not kept loses nothing by it.
    const bool oddBytes = (bytes & 1u) != 0 && kept;
    tally_.Delivered(oddBytes);
    if (oddBytes) PostMessage(*window_, msg::FrameError{frameIndex, kFrameErrorOddByteCount});
    if (kept) {
        tally_.Kept(frameIndex, samples);
    } else {
        pool_.Release(buffer);
        tally_.NotKept();
    }
    return 0;
}
