#include "capture/SegmentCloser.h"

#include <utility>

SegmentCloser::SegmentCloser(Job idle) : idle_(std::move(idle)) {}

SegmentCloser::~SegmentCloser() {
    TellToEnd();
    JoinBeforeDestruction();
}

void SegmentCloser::Add(Job job) {
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    // Refused while a wake-up is already pending, which is just as good.
    (void)wake_.Release();
}

void SegmentCloser::TellToEnd() {
    Terminate();
    (void)wake_.Release();
}

void SegmentCloser::Execute() {
    for (;;) {
        // Seen before the last round, so that every job queued before the end runs.
        const bool ending = Terminated();
        RunQueued();
        if (ending) return;
        if (idle_) idle_();
        (void)wake_.Wait(IdleMs);
    }
}

void SegmentCloser::RunQueued() {
    std::deque<Job> jobs;
    {
        const std::lock_guard lock(mutex_);
        jobs.swap(jobs_);
    }
    for (Job& job : jobs) job();
}
