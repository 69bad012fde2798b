#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/Semaphore.h"
#include "platform/Thread.h"

//! The small thread of a run in segments that does what may take a while on a disk, away from
//! the collector, which keeps writing: a segment's close (the file made durable, its sidecar,
//! the index), the open segment's sidecar brought up to date, segments let go, the watch on
//! the disk's free space. Its jobs run one after another in the order given, so that a
//! segment is closed before anything of the next one is said to be durable.
//!
//! Between jobs, and at least every IdleMs, it runs its idle job (the disk's watch).
class SegmentCloser : public platform::Thread {
public:
    using Job = std::function<void()>;

    static constexpr uint32_t IdleMs = 200;

    explicit SegmentCloser(Job idle);
    ~SegmentCloser() override;

    //! Queues a job; never waits for one to run.
    void Add(Job job);
    //! Ends the thread once every job queued has run.
    void TellToEnd() override;

protected:
    void Execute() override;

private:
    //! Runs the jobs queued now.
    void RunQueued();

    Job idle_;
    std::mutex mutex_;  //!< Protects jobs_
    std::deque<Job> jobs_;
    platform::Semaphore wake_{0, 1};
};
