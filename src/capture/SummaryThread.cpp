/*
 * Passes frames from a writer through queue_ to a worker thread, which feeds their samples to
 * builder_ in the order handed over and leaves the buffers in done_ for the writer to fetch. One
 * mutex guards the queues, busy_ and givenUp_; the summing itself runs with it released. Giving up
 * stops the summing but not the return of buffers, and lasts until Finish() starts the next
 * summary.
 */
#include "capture/SummaryThread.h"

#include <algorithm>
#include <new>
#include <system_error>

#include "capture/FrameBuffer.h"

SummaryThread::SummaryThread(size_t mostFrames) : mostFrames_(mostFrames) {}

SummaryThread::~SummaryThread() {
    TellToEnd();
    JoinBeforeDestruction();
}

bool SummaryThread::Started() {
    if (Thread::Started()) return true;
    try {
        Resume();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

bool SummaryThread::Take(std::span<uint16_t* const> frames) {
    if (frames.empty()) return true;
    {
        const std::lock_guard lock(mutex_);
        if (givenUp_) return false;
    }
    if (!Started()) {
        const std::lock_guard lock(mutex_);
        givenUp_ = true;
        return false;
    }
    {
        std::unique_lock lock(mutex_);
        // A batch larger than the bound alone goes in once nothing else is held.
        room_.wait(lock, [&] {
            // Frames being summed count as held: with a bound of 2048 and 2000 held, a batch of 64
            // waits until at most 1984 remain.
            const size_t held = busy_ + queue_.size();
            return givenUp_ || Terminated() || held == 0 || held + frames.size() <= mostFrames_;
        });
        if (givenUp_ || Terminated()) return false;
        queue_.insert(queue_.end(), frames.begin(), frames.end());
    }
    work_.notify_one();
    return true;
}

void SummaryThread::TakeDone(std::vector<uint16_t*>& frames) {
    const std::lock_guard lock(mutex_);
    frames.insert(frames.end(), done_.begin(), done_.end());
    done_.clear();
}

void SummaryThread::Drain() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return busy_ == 0 && queue_.empty(); });
}

std::optional<SampleSummary> SummaryThread::Finish() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return busy_ == 0 && queue_.empty(); });
    std::optional<SampleSummary> summary;
    if (givenUp_) {
        // Frames summed before the failure must not leak into the next summary.
        builder_.Reset();
    } else {
        summary = builder_.Finish();
    }
    givenUp_ = false;
    return summary;
}

void SummaryThread::TellToEnd() {
    {
        // Set under the lock, or the worker could test its condition, miss the flag and then sleep
        // through the notification.
        const std::lock_guard lock(mutex_);
        Terminate();
    }
    work_.notify_one();
}

void SummaryThread::Execute() {
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [this] { return !queue_.empty() || Terminated(); });
        if (Terminated()) {
            // Frames still queued are not summed up, but still the writer's to take back.
            done_.insert(done_.end(), queue_.begin(), queue_.end());
            queue_.clear();
            idle_.notify_all();
            room_.notify_all();
            return;
        }
        uint16_t* round[RoundFrames];
        // 150 queued frames go in rounds of 64, 64 and 22.
        const size_t count = std::min(RoundFrames, queue_.size());
        std::copy_n(queue_.begin(), count, round);
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(count));
        // Keeps Drain() and Finish() waiting while the queue is empty but the builder is still in
        // use.
        busy_ = count;
        const bool summing = !givenUp_;
        lock.unlock();
        bool failed = false;
        if (summing) {
            try {
                for (size_t k = 0; k < count; ++k)
                    builder_.Update(round[k], FrameBuffer::SampleCount(round[k]));
            } catch (const std::bad_alloc&) {
                // The summary's levels could not grow: this file gets none, the run goes on.
                failed = true;
            }
        }
        lock.lock();
        if (failed) givenUp_ = true;
        // Handed back even when not summed, so no buffer is lost to the pool.
        done_.insert(done_.end(), round, round + count);
        busy_ = 0;
        room_.notify_all();
        if (queue_.empty()) idle_.notify_all();
    }
}
