#include "capture/TReadThread.h"

#include "capture/CaptureFile.h"
#include "capture/Messages.h"
#include "capture/WriteCapture.h"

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

void TReadThread::Collect() {
    const bool keep = SaveToFile.load();
    if (keep) CollectList.reserve(collectCapacity_);
    for (;;) {
        // Seen before the last take, so that every frame handed on before the stop is kept.
        const bool stopping = Terminated();
        CollectQueued(keep);
        if (stopping) return;
        Rest();
    }
}

void TReadThread::CollectQueued(bool keep) {
    // Only what is queued now: an acquisition thread that keeps handing on frames must not
    // keep the collector from seeing a stop.
    for (uint32_t n = ring_.Queued(); n > 0; --n) {
        uint16_t* buffer = ring_.Take();  // n frames are stored, each made ready at once
        // Cannot happen (Queued counts stored frames only); if it did, leaving the counts
        // alone keeps the acquisition thread off a slot that may still hold a frame.
        if (buffer == nullptr) return;
        FreeSlots.Release();
        if (keep) {
            CollectList.push_back(buffer);
            collectCount_.store(CollectList.size(), std::memory_order_relaxed);
        } else {
            pool_.Release(buffer);
        }
    }
}

void TReadThread::Rest() {
    // A crossing of WakeAt after this test releases wake_, so no wake-up is missed.
    if (ring_.Queued() >= WakeAt || Terminated()) return;
    (void)wake_.Wait(RestMs);
}

void TReadThread::StopCollecting() {
    ring_.Close();
    // Frames still queued will not be written; they go back at once.
    ring_.Drain([this](uint16_t* buffer) { pool_.Release(buffer); });
    // Wake an acquisition thread that waits for room, so that it sees the closed ring.
    FreeSlots.Release();
}

void TReadThread::Save() {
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
    uint32_t error = WriteCapture(CollectList, high, file_, *window_,
                                  [this](size_t first, size_t end) { ReleaseWritten(first, end); });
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
    for (size_t k = first; k < end; ++k) {
        pool_.Release(CollectList[k]);
        CollectList[k] = nullptr;
    }
    written_.store(end, std::memory_order_relaxed);
}

void TReadThread::ReleaseCollected() {
    // Entries already written are null; releasing null does nothing.
    for (uint16_t* buffer : CollectList) pool_.Release(buffer);
    CollectList.clear();
    CollectList.shrink_to_fit();
}
