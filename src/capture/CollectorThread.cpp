#include "capture/CollectorThread.h"

#include "capture/FrameBuffer.h"
#include "capture/SegmentedFrames.h"
#include "capture/StreamedFrames.h"
#include "platform/PerformanceCounter.h"
#include "platform/UtcTime.h"

CollectorThread::CollectorThread(FramePool& pool, DeviceLibrary& device, int32_t deviceIndex,
                                 CaptureFile& file, std::shared_ptr<platform::MessagePort> window,
                                 size_t collectCapacity)
    : pool_(pool),
      device_(device),
      deviceIndex_(deviceIndex),
      file_(file),
      window_(std::move(window)),
      sink_(std::make_unique<HeldFrames>(pool, file, *window_, collectCapacity)) {}

CollectorThread::~CollectorThread() {
    JoinBeforeDestruction();
    // Whatever way the run ended, no buffer outlives it.
    StopCollecting();
    sink_->Drop();
    if (gate_) gate_->Drop();
}

void CollectorThread::StreamToFile(uint32_t syncMs) {
    sink_ = std::make_unique<StreamedFrames>(pool_, file_, *window_, syncMs);
    streamed_ = true;
}

void CollectorThread::StreamInSegments(uint32_t syncMs, SegmentSeries::Setup setup) {
    feed_ = std::make_unique<FrameNoteFeed>();
    auto sink =
        std::make_unique<SegmentedFrames>(pool_, file_, *window_, syncMs, std::move(setup), *feed_);
    segments_ = sink.get();
    sink_ = std::move(sink);
    streamed_ = true;
}

std::shared_ptr<SegmentSeries> CollectorThread::Segments() const {
    return segments_ != nullptr ? segments_->Series() : nullptr;
}

uint32_t CollectorThread::SegmentIndex() const {
    return segments_ != nullptr ? segments_->SegmentIndex() : 0;
}

void CollectorThread::Strobe(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) ring_.FilledSlots.Release();
    // Refused while a wake-up is already pending, which is just as good.
    (void)wake_.Release();
}

bool CollectorThread::Hand(uint16_t* buffer) {
    // Closing the ring releases FreeSlots once, so a wait that began before the close ends.
    FreeSlots.Wait();
    uint32_t queued = 0;
    if (!ring_.Put(buffer, &queued)) {
        FreeSlots.Release();
        return false;
    }
    // Once per crossing of the mark, so that a collector that keeps up costs no extra call.
    if (queued == WakeAt) (void)wake_.Release();
    return true;
}

uint32_t CollectorThread::Unwritten() const {
    return ring_.Queued() + sink_->Waiting();
}

bool CollectorThread::AwaitWriter(uint32_t timeoutMs) {
    if (!streamed_ || Unwritten() < ReaderLead) return true;
    // A release between the test and the wait leaves its count, so none is missed.
    while (collecting_.load() && Unwritten() > ReaderLead / 2) {
        if (!caughtUp_.Wait(timeoutMs)) return false;
    }
    return true;
}

void CollectorThread::Execute() {
    struct CloseOnExit {
        CollectorThread& self;
        ~CloseOnExit() { self.StopCollecting(); }
    } closeOnExit{*this};

    Collect();
    StopCollecting();
    if (!SaveToFile.load()) {
        // Told not to save after all (a run abandoned at closing): give everything back now.
        sink_->Drop();
        result_.store(SaveResult::NotSaved);
        return;
    }
    const bool saved = sink_->Finish() == FrameSink::Result::Saved;
    // The board learns that the capture is safely on disk.
    if (saved) {
        outputBitResult_.store(
            device_.DIO_Write1(static_cast<uint32_t>(deviceIndex_), 8, kTrueFlag));
    }
    result_.store(saved ? SaveResult::Saved : SaveResult::Failed);
    sink_->Drop();
    // The history of a run whose trigger never came goes back too.
    if (gate_) gate_->Drop();
}

void CollectorThread::Collect() {
    const bool keep = SaveToFile.load();
    if (keep) sink_->Prepare();
    bool restRanOut = false;
    for (;;) {
        // Seen before the last take, so that every frame handed on before the stop is kept.
        const bool stopping = Terminated();
        CollectQueued(keep);
        if (stopping) return;
        const bool more = sink_->WriteDue(restRanOut);
        // Refused while a count is already pending, which is just as good.
        if (streamed_ && Unwritten() <= ReaderLead / 2) (void)caughtUp_.Release();
        if (more) continue;
        restRanOut = !Rest();
    }
}

void CollectorThread::CollectQueued(bool keep) {
    if (!SaveToFile.load()) sink_->Drop();  // abandoned meanwhile
    if (sink_->Full(ring_.Queued(), Terminated())) return;
    // Only what is queued now: an acquisition thread that keeps handing on frames must not
    // keep the collector from seeing a stop.
    const uint32_t queued = ring_.Queued();
    // The live view of the lines is the first thing left out when the collector is behind.
    const bool look = queued <= 2 * WakeAt && !sink_->Backlogged();
    for (uint32_t n = queued; n > 0; --n) {
        uint16_t* buffer = ring_.Take();  // n frames are stored, each made ready at once
        // Cannot happen (Queued counts stored frames only); if it did, leaving the counts
        // alone keeps the acquisition thread off a slot that may still hold a frame.
        if (buffer == nullptr) return;
        FreeSlots.Release();
        if (look) watch_.Look(buffer, FrameBuffer::SampleCount(buffer));
        if (keep && sink_->Accepting() && rearm_) {
            Rearmed(buffer);
        } else if (keep && sink_->Accepting() && gate_) {
            Gated(buffer);
        } else if (keep && sink_->Accepting()) {
            KeepWithinMark(buffer);
        } else {
            pool_.Release(buffer);
        }
    }
}

void CollectorThread::KeepWithinMark(uint16_t* buffer) {
    if (WithinSampleMark(buffer)) {
        sink_->Keep(buffer);
    } else {
        pool_.Release(buffer);
    }
}

void CollectorThread::GateBy(const TriggerOptions& trigger, uint64_t preSamples,
                             AfterTrigger after) {
    gaps_ = std::make_unique<FrameGaps>();
    gate_ = std::make_unique<TriggerGate>(pool_, trigger.start, trigger.stop, preSamples);
    gate_->SeeGapsIn(gaps_.get());
    after_ = after;
    // Without a start condition the samples are kept from the first on.
    keepSamples_ = gate_->Triggered() ? after.samples : UINT64_MAX;
}

std::chrono::system_clock::time_point CollectorThread::TriggeredAt() const {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::nanoseconds(triggeredAtNs_.load(std::memory_order_relaxed))));
}

void CollectorThread::Gated(uint16_t* buffer) {
    passed_.clear();
    const TriggerGate::Step step = gate_->Take(buffer, passed_);
    if (step.triggered) {
        const uint64_t preKept = gate_->Trigger()->preKept;
        keepSamples_ =
            after_.samples > UINT64_MAX - preKept ? UINT64_MAX : preKept + after_.samples;
        triggeredTicks_.store(platform::QueryPerformanceCounter(), std::memory_order_relaxed);
        triggeredAtNs_.store(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count(),
                             std::memory_order_relaxed);
        PostMessage(*window_, msg::Triggered{});
    }
    for (uint16_t* frame : passed_) {
        if (framesAfterTrigger_ >= after_.frames) {
            pool_.Release(frame);
            continue;
        }
        KeepWithinMark(frame);
        ++framesAfterTrigger_;
    }
    // The stop's sample counts when the file reaches it; a mark before it ends the run first.
    const std::optional<uint64_t> stopAt = gate_->StopInKept();
    if (step.stopped && stopAt && *stopAt < keepSamples_) TellLimit(RunLimit::StopTrigger);
    if (keptSamples_.load(std::memory_order_relaxed) >= keepSamples_) TellLimit(after_.limit);
    if (framesAfterTrigger_ >= after_.frames) TellLimit(RunLimit::Frames);
}

void CollectorThread::Rearm(const TriggerRecord& described, double clockHz) {
    rearm_ = described;
    clockHz_ = clockHz;
    keepSamples_ = UINT64_MAX;
    gate_->RearmAfter(after_.samples);
}

void CollectorThread::StartedAt(std::chrono::system_clock::time_point at) {
    startedAtNs_.store(
        std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count(),
        std::memory_order_relaxed);
}

void CollectorThread::Rearmed(uint16_t* buffer) {
    passed_.clear();
    const TriggerGate::Step step = gate_->Take(buffer, passed_);
    if (step.triggered) {
        TriggerRecord record = EventRecord();
        segments_->EventBegins(record);
        {
            const std::lock_guard lock(triggeredLock_);
            // A window that takes none (gone, or far behind) must not make the list grow
            // for ever: the oldest it has not taken go.
            if (triggered_.size() >= 1024) triggered_.pop_front();
            triggered_.push_back(std::move(record));
        }
        PostMessage(*window_, msg::Triggered{});
    }
    for (uint16_t* frame : passed_) KeepWithinMark(frame);
    if (!step.ended) return;
    const bool stopped = step.stopped;
    const StopReason why = stopped                          ? StopReason::StopTrigger
                           : after_.limit == RunLimit::Time ? StopReason::TimeLimit
                                                            : StopReason::SampleLimit;
    segments_->EventEnds(why, stopped ? gate_->StopInKept() : std::nullopt);
}

TriggerRecord CollectorThread::EventRecord() const {
    const TriggerGate::Moment moment = *gate_->Trigger();
    TriggerRecord t = *rearm_;
    t.sampleInFile = moment.preKept;
    t.preTriggerKept = moment.preKept;
    t.samplesBefore = moment.streamSample - moment.preKept;
    t.event = gate_->Events();
    const auto started = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::nanoseconds(startedAtNs_.load(std::memory_order_relaxed))));
    // At the board's clock from the stream's start, as a single trigger's time; with an
    // external clock, when it was met.
    const auto at = clockHz_ > 0.0
                        ? started + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                        std::chrono::duration<double>(
                                            static_cast<double>(moment.streamSample) / clockHz_))
                        : std::chrono::system_clock::now();
    t.utc = platform::UtcTimeText(at);
    return t;
}

std::optional<TriggerRecord> CollectorThread::TakeTriggered() {
    const std::lock_guard lock(triggeredLock_);
    if (triggered_.empty()) return std::nullopt;
    TriggerRecord record = std::move(triggered_.front());
    triggered_.pop_front();
    return record;
}

void CollectorThread::TellLimit(RunLimit limit) {
    if (limitTold_.exchange(true)) return;
    PostMessage(*window_, msg::LimitReached{limit});
}

bool CollectorThread::WithinSampleMark(uint16_t* buffer) {
    const uint64_t kept = keptSamples_.load(std::memory_order_relaxed);
    if (kept >= keepSamples_) return false;
    uint32_t& samples = FrameBuffer::SampleCount(buffer);
    const uint64_t room = keepSamples_ - kept;
    // The writers take a frame's length from its header: cut there, the file ends at the mark.
    if (samples > room) {
        samples = static_cast<uint32_t>(room);
        cutTo_ = samples;
    }
    keptSamples_.store(kept + samples, std::memory_order_relaxed);
    return true;
}

bool CollectorThread::Rest() {
    // A crossing of WakeAt after this test releases wake_, so no wake-up is missed.
    if (ring_.Queued() >= WakeAt || Terminated()) return true;
    return wake_.Wait(RestMs);
}

void CollectorThread::StopCollecting() {
    collecting_.store(false);
    (void)caughtUp_.Release();
    ring_.Close();
    // Frames still queued will not be written; they go back at once.
    ring_.Drain([this](uint16_t* buffer) { pool_.Release(buffer); });
    // Wake an acquisition thread that waits for room, so that it sees the closed ring.
    FreeSlots.Release();
}
