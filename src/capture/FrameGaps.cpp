/*
 * Queues gap positions under one lock; several gaps at or before the asked sample are taken as
 * one.
 */
#include "capture/FrameGaps.h"

void FrameGaps::Note(uint64_t at) {
    const std::lock_guard lock(mutex_);
    gaps_.push_back(at);
}

bool FrameGaps::TakeUpTo(uint64_t at) {
    const std::lock_guard lock(mutex_);
    bool taken = false;
    while (!gaps_.empty() && gaps_.front() <= at) {
        gaps_.pop_front();
        taken = true;
    }
    return taken;
}
