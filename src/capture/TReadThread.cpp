#include "capture/TReadThread.h"

#include "capture/CaptureFile.h"
#include "capture/FrameBuffer.h"
#include "capture/Messages.h"
#include "capture/WriteCapture.h"
#include "platform/PerformanceCounter.h"

TReadThread::TReadThread(FramePool& pool, DeviceLibrary& device, int32_t deviceIndex,
                         CaptureFile& file, std::shared_ptr<platform::MessagePort> window,
                         size_t collectCapacity)
    : pool_(pool),
      device_(device),
      deviceIndex_(deviceIndex),
      file_(file),
      window_(std::move(window)),
      collectCapacity_(collectCapacity) {}

TReadThread::~TReadThread() {
    JoinBeforeDestruction();
    // Whatever way the run ended, no buffer outlives it.
    StopCollecting();
    ReleaseCollected();
}

void TReadThread::Strobe(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) ring_.FilledSlots.Release();
    // Refused while a wake-up is already pending, which is just as good.
    (void)wake_.Release();
}

bool TReadThread::Hand(uint16_t* buffer) {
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

void TReadThread::Execute() {
    struct CloseOnExit {
        TReadThread& self;
        ~CloseOnExit() { self.StopCollecting(); }
    } closeOnExit{*this};

    Collect();
    StopCollecting();
    if (!SaveToFile.load()) {
        // Told not to save after all (a run abandoned at closing): give everything back now.
        ReleaseCollected();
        result_.store(SaveResult::NotSaved);
        return;
    }
    Save();
    ReleaseCollected();
}

void TReadThread::StreamToFile(uint32_t syncMs) {
    stream_ = true;
    syncMs_ = syncMs;
}

void TReadThread::Collect() {
    const bool keep = SaveToFile.load();
    if (keep && !stream_) CollectList.reserve(collectCapacity_);
    bool restRanOut = false;
    for (;;) {
        // Seen before the last take, so that every frame handed on before the stop is kept.
        const bool stopping = Terminated();
        CollectQueued(keep);
        if (stopping) return;
        if (stream_) {
            // One batch between takes, so that the acquisition thread always finds room;
            // a slow trickle of frames is written once the collector has rested in vain.
            if (Pending() >= FramesPerWrite()) {
                WritePending(false);
                continue;
            }
            if (restRanOut && Pending() > 0) WritePending(false);
        }
        restRanOut = !Rest();
    }
}

void TReadThread::CollectQueued(bool keep) {
    if (stream_ && !SaveToFile.load()) DropPending();  // abandoned while streaming
    if (stream_) {
        // At the bound, no more is taken until some is written: memory stays bounded, and the
        // acquisition thread waits for room (a stop takes everything queued all the same).
        if (Pending() >= PendingBound && !Terminated()) {
            backlogged_.store(true, std::memory_order_relaxed);
            return;
        }
        // Counted with what is about to be taken, so that an acquisition thread set free by
        // this take already sees the collector as full again.
        backlogged_.store(Pending() + ring_.Queued() >= PendingBound, std::memory_order_relaxed);
    }
    // Only what is queued now: an acquisition thread that keeps handing on frames must not
    // keep the collector from seeing a stop.
    for (uint32_t n = ring_.Queued(); n > 0; --n) {
        uint16_t* buffer = ring_.Take();  // n frames are stored, each made ready at once
        // Cannot happen (Queued counts stored frames only); if it did, leaving the counts
        // alone keeps the acquisition thread off a slot that may still hold a frame.
        if (buffer == nullptr) return;
        FreeSlots.Release();
        if (keep && streamError_ == 0 && WithinSampleMark(buffer)) {
            CollectList.push_back(buffer);
            collectCount_.fetch_add(1, std::memory_order_relaxed);
            if (stream_) waiting_.store(static_cast<uint32_t>(Pending()), std::memory_order_relaxed);
        } else {
            pool_.Release(buffer);
        }
    }
}

bool TReadThread::WithinSampleMark(uint16_t* buffer) {
    if (keptSamples_ >= keepSamples_) return false;
    uint32_t& samples = FrameBuffer::SampleCount(buffer);
    const uint64_t room = keepSamples_ - keptSamples_;
    // The writers take a frame's length from its header: cut there, the file ends at the mark.
    if (samples > room) {
        samples = static_cast<uint32_t>(room);
        cutTo_ = samples;
    }
    keptSamples_ += samples;
    return true;
}

bool TReadThread::Rest() {
    // A crossing of WakeAt after this test releases wake_, so no wake-up is missed.
    if (ring_.Queued() >= WakeAt || Terminated()) return true;
    return wake_.Wait(RestMs);
}

void TReadThread::WritePending(bool all) {
    do {
        const size_t count = std::min(Pending(), FramesPerWrite());
        if (count == 0) return;
        const std::span<uint16_t* const> batch(CollectList.data() + streamHead_, count);
        const uint64_t whole = BytesWritten();
        if (const uint32_t error = WriteFrames(batch, file_, &checksum_)) {
            // The file keeps the frames written whole before the failure; what arrives from
            // now on goes nowhere, and the window stops the run.
            (void)file_.CutTo(whole);
            streamError_ = error;
            window_->Post(UM_SAVEFAILED, static_cast<uint32_t>(SaveStage::Write), error);
            DropPending();
            return;
        }
        const size_t written = Written();
        ReleaseWritten(streamHead_, streamHead_ + count);
        written_.store(written + count, std::memory_order_relaxed);
        streamHead_ += count;
        // Entries already written are dropped from the front now and then, so that a long run
        // does not keep a pointer for every frame it ever wrote.
        if (streamHead_ >= 4096 && streamHead_ * 2 >= CollectList.size()) {
            CollectList.erase(CollectList.begin(),
                              CollectList.begin() + static_cast<std::ptrdiff_t>(streamHead_));
            streamHead_ = 0;
        }
        waiting_.store(static_cast<uint32_t>(Pending()), std::memory_order_relaxed);
        window_->Post(UM_SAVEPROGRESS, static_cast<uint32_t>(written + count),
                      static_cast<uint32_t>(collectCount_.load(std::memory_order_relaxed)));
        if (syncMs_ > 0) {
            const int64_t now = platform::QueryPerformanceCounter();
            if ((now - lastSync_) * 1000 >= int64_t{syncMs_} * platform::QueryPerformanceFrequency()) {
                lastSync_ = now;
                // A flush that fails leaves the file's durability unknown: as a failed write.
                if (const uint32_t error = file_.Sync()) {
                    streamError_ = error;
                    window_->Post(UM_SAVEFAILED, static_cast<uint32_t>(SaveStage::Write), error);
                    DropPending();
                    return;
                }
            }
        }
    } while (all);
}

void TReadThread::DropPending() {
    for (size_t k = streamHead_; k < CollectList.size(); ++k) pool_.Release(CollectList[k]);
    CollectList.clear();
    streamHead_ = 0;
}

void TReadThread::StopCollecting() {
    ring_.Close();
    // Frames still queued will not be written; they go back at once.
    ring_.Drain([this](uint16_t* buffer) { pool_.Release(buffer); });
    // Wake an acquisition thread that waits for room, so that it sees the closed ring.
    FreeSlots.Release();
}

void TReadThread::FinishStream() {
    if (streamError_ == 0) WritePending(true);
    // A write that failed has been reported, and the file cut back to its whole frames.
    const uint32_t error = file_.Close();
    if (streamError_ != 0) {
        result_.store(SaveResult::Failed);
        return;
    }
    if (error != 0) {
        window_->Post(UM_SAVEFAILED, static_cast<uint32_t>(SaveStage::Close), error);
        result_.store(SaveResult::Failed);
        return;
    }
    const auto written = static_cast<uint32_t>(Written());
    window_->Post(UM_SAVEPROGRESS, written, written);
    outputBitResult_.store(device_.DIO_Write1(static_cast<uint32_t>(deviceIndex_), 8, kTrueFlag));
    result_.store(SaveResult::Saved);
}

void TReadThread::Save() {
    if (stream_) return FinishStream();
    // A file that could not be opened at the start has its reason kept for this report.
    const uint32_t openError = file_.IsOpen() ? file_.Rewrite() : file_.OpenError();
    if (openError != 0) {
        window_->Post(UM_SAVEFAILED, static_cast<uint32_t>(SaveStage::Create), openError);
        result_.store(SaveResult::Failed);
        return;
    }
    const auto high = static_cast<int64_t>(CollectList.size()) - 1;
    // Each frame's memory goes back as soon as its bytes are in the file. Nothing reads it
    // again, the run's peak memory falls as the file grows, and the file's pages can reuse
    // memory the process has just given back instead of memory the system must make ready.
    uint32_t error = WriteCapture(
        CollectList, high, file_, *window_,
        [this](size_t first, size_t end) {
            ReleaseWritten(first, end);
            written_.store(end, std::memory_order_relaxed);
        },
        &checksum_);
    SaveStage stage = SaveStage::Write;
    if (const uint32_t closeError = file_.Close(); error == 0 && closeError != 0) {
        error = closeError;
        stage = SaveStage::Close;
    }
    if (error != 0) {
        window_->Post(UM_SAVEFAILED, static_cast<uint32_t>(stage), error);
        result_.store(SaveResult::Failed);
        return;
    }
    // The board learns that the capture is safely on disk.
    outputBitResult_.store(device_.DIO_Write1(static_cast<uint32_t>(deviceIndex_), 8, kTrueFlag));
    result_.store(SaveResult::Saved);
}

void TReadThread::ReleaseWritten(size_t first, size_t end) {
    uint64_t bytes = bytesWritten_.load(std::memory_order_relaxed);
    for (size_t k = first; k < end; ++k) {
        bytes += 2 * uint64_t{FrameBuffer::SampleCount(CollectList[k])};
        // Streaming hands the buffer out again; a run held in memory gives its memory back.
        if (stream_) {
            pool_.Recycle(CollectList[k]);
        } else {
            pool_.Release(CollectList[k]);
        }
        CollectList[k] = nullptr;
    }
    bytesWritten_.store(bytes, std::memory_order_relaxed);
}

void TReadThread::ReleaseCollected() {
    // Entries already written are null; releasing null does nothing.
    for (uint16_t* buffer : CollectList) pool_.Release(buffer);
    CollectList.clear();
    CollectList.shrink_to_fit();
}
