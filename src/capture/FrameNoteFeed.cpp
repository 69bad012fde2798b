#include "capture/FrameNoteFeed.h"

#include <algorithm>

namespace {

//! Moves the notes of from whose atSample is below end to the back of to; notes come in
//! order of their samples.
void MoveBefore(std::vector<FrameNote>& from, std::vector<FrameNote>& to, uint64_t end) {
    const auto stop = std::find_if(from.begin(), from.end(),
                                   [end](const FrameNote& note) { return note.atSample >= end; });
    to.insert(to.end(), from.begin(), stop);
    from.erase(from.begin(), stop);
}

}  // namespace

void FrameNoteFeed::Failed(const FrameNote& note) {
    const std::lock_guard lock(mutex_);
    notes_.failed.push_back(note);
}

void FrameNoteFeed::Short(const FrameNote& note) {
    const std::lock_guard lock(mutex_);
    notes_.shortFrames.push_back(note);
}

FrameNoteFeed::Notes FrameNoteFeed::TakeBefore(uint64_t end) {
    Notes taken;
    const std::lock_guard lock(mutex_);
    MoveBefore(notes_.failed, taken.failed, end);
    MoveBefore(notes_.shortFrames, taken.shortFrames, end);
    return taken;
}
