#include "capture/TriggerGate.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "capture/FrameBuffer.h"

namespace {

std::span<const uint16_t> SamplesOf(uint16_t* frame, uint32_t from, uint32_t to) {
    return {frame + from, frame + to};
}

}  // namespace

TriggerGate::TriggerGate(FramePool& pool, const std::optional<TriggerCondition>& start,
                         const std::optional<TriggerCondition>& stop, uint64_t preSamples)
    : pool_(pool),
      preSamples_(start ? preSamples : 0),
      // Whole frames before the trigger's own: the trigger's frame holds part of the history.
      ring_(static_cast<size_t>((preSamples_ + pool.Points() - 1) / pool.Points()), nullptr) {
    if (start) start_.emplace(*start);
    if (stop) stop_.emplace(*stop);
    if (!start) {
        triggered_.store(true);
        events_.store(1);
        trigger_ = Moment{};
    }
}

void TriggerGate::RearmAfter(uint64_t afterTrigger) {
    rearm_ = true;
    // The trigger's own sample is always kept.
    afterTrigger_ = std::max<uint64_t>(afterTrigger, 1);
}

TriggerGate::~TriggerGate() {
    Drop();
}

void TriggerGate::Drop() {
    for (; held_ > 0; --held_) {
        LetGo(ring_[head_]);
        ring_[head_] = nullptr;
        head_ = (head_ + 1) % ring_.size();
    }
}

TriggerGate::Step TriggerGate::Take(uint16_t* frame, std::vector<uint16_t*>& pass) {
    const uint32_t samples = FrameBuffer::SampleCount(frame);
    if (gaps_ != nullptr && gaps_->TakeUpTo(SamplesSeen())) {
        // Samples are missing before this frame: what changed there is unknown.
        if (start_) start_->Break();
        if (stop_) stop_->Break();
    }
    if (!Triggered()) return Wait(frame, samples, pass);
    seen_.fetch_add(samples, std::memory_order_relaxed);
    if (stopped_) {
        // After the capture's end: read, not kept.
        pool_.Recycle(frame);
        return {};
    }
    return Pass(frame, 0, pass);
}

void TriggerGate::EndEvent() {
    // The samples after the event's end in its last frame go with it, unseen: the next
    // trigger is looked for from the next frame on, and no edge is seen across.
    triggered_.store(false);
    start_->Break();
    if (stop_) stop_->Break();
    eventLeft_ = UINT64_MAX;
}

TriggerGate::Step TriggerGate::Wait(uint16_t* frame, uint32_t samples,
                                    std::vector<uint16_t*>& pass) {
    const uint64_t before = SamplesSeen();
    const std::optional<size_t> at = start_->Find(SamplesOf(frame, 0, samples));
    seen_.store(before + samples, std::memory_order_relaxed);
    if (!at) {
        Remember(frame);
        return {};
    }
    const auto t = static_cast<uint32_t>(*at);
    // The history before the trigger's frame goes first; the trigger's frame keeps what the
    // history asks of it.
    const uint32_t from = PassHistory(t, pass);
    CutStart(frame, from);
    const uint32_t trigger = t - from;
    {
        const std::lock_guard lock(momentLock_);
        trigger_ = Moment{before + t, kept_ + trigger};
    }
    triggered_.store(true);
    events_.fetch_add(1, std::memory_order_relaxed);
    // The trigger's sample is the first of those the event keeps from it on; the rest of
    // its frame is passed from the next one.
    if (rearm_) eventLeft_ = afterTrigger_ - 1;
    // The stop condition looks at the samples after the trigger's, knowing the level at it.
    if (stop_) (void)stop_->Find(SamplesOf(frame, trigger, trigger + 1));
    Step step = Pass(frame, trigger + 1, pass);
    step.triggered = true;
    return step;
}

uint32_t TriggerGate::PassHistory(uint32_t at, std::vector<uint16_t*>& pass) {
    if (rearm_) kept_ = 0;  // each event is a file of its own, counted from its first sample
    if (at >= preSamples_) {
        Drop();
        return static_cast<uint32_t>(at - preSamples_);
    }
    // Newest first: how many of the frames held the history reaches back into.
    uint64_t need = preSamples_ - at;
    size_t reach = 0;
    uint32_t offset = 0;
    for (; reach < held_ && need > 0; ++reach) {
        uint16_t* older = ring_[(head_ + held_ - 1 - reach) % ring_.size()];
        const uint32_t count = FrameBuffer::SampleCount(older);
        if (count >= need) {
            offset = static_cast<uint32_t>(count - need);
            need = 0;
        } else {
            need -= count;
        }
    }
    // Older frames than that go back; the oldest kept is cut to start at its first sample
    // asked for.
    for (; held_ > reach; --held_) {
        LetGo(ring_[head_]);
        ring_[head_] = nullptr;
        head_ = (head_ + 1) % ring_.size();
    }
    bool first = true;
    for (; held_ > 0; --held_) {
        uint16_t* kept = ring_[head_];
        ring_[head_] = nullptr;
        head_ = (head_ + 1) % ring_.size();
        if (first) CutStart(kept, offset);
        first = false;
        kept_ += FrameBuffer::SampleCount(kept);
        pass.push_back(kept);
    }
    return 0;
}

TriggerGate::Step TriggerGate::Pass(uint16_t* frame, uint32_t from, std::vector<uint16_t*>& pass) {
    uint32_t& samples = FrameBuffer::SampleCount(frame);
    Step step;
    // Re-armed, the event's samples after the trigger end it first where they run out.
    const uint32_t room =
        eventLeft_ < samples - from ? from + static_cast<uint32_t>(eventLeft_) : samples;
    if (stop_ && from < room) {
        if (const std::optional<size_t> at = stop_->Find(SamplesOf(frame, from, room))) {
            // Kept up to and including the stop's sample.
            samples = from + static_cast<uint32_t>(*at) + 1;
            stopped_ = !rearm_;
            step.stopped = true;
            const std::lock_guard lock(momentLock_);
            stopInKept_ = kept_ + samples - 1;
        }
    }
    if (rearm_) {
        if (!step.stopped) samples = room;
        eventLeft_ -= std::min<uint64_t>(eventLeft_, samples - from);
        step.ended = step.stopped || eventLeft_ == 0;
        if (step.ended) EndEvent();
    }
    kept_ += samples;
    pass.push_back(frame);
    return step;
}

void TriggerGate::CutStart(uint16_t* frame, uint32_t from) {
    if (from == 0) return;
    uint32_t& samples = FrameBuffer::SampleCount(frame);
    std::memmove(frame, frame + from, size_t{samples - from} * sizeof(uint16_t));
    samples -= from;
}

void TriggerGate::Remember(uint16_t* frame) {
    if (ring_.empty()) {
        LetGo(frame);
        return;
    }
    if (held_ == ring_.size()) {
        LetGo(ring_[head_]);
        ring_[head_] = frame;
        head_ = (head_ + 1) % ring_.size();
        return;
    }
    ring_[(head_ + held_) % ring_.size()] = frame;
    ++held_;
}

void TriggerGate::LetGo(uint16_t* frame) {
    pool_.Recycle(frame);
    letGo_.fetch_add(1, std::memory_order_relaxed);
}

std::optional<TriggerGate::Moment> TriggerGate::Trigger() const {
    const std::lock_guard lock(momentLock_);
    return trigger_;
}

std::optional<uint64_t> TriggerGate::StopInKept() const {
    const std::lock_guard lock(momentLock_);
    return stopInKept_;
}
