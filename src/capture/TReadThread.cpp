#include "capture/TReadThread.h"

#include "capture/CaptureFile.h"
#include "capture/Messages.h"
#include "capture/WriteCapture.h"

TReadThread::TReadThread(FramePool& pool, DeviceLibrary& device, int32_t deviceIndex,
                         std::string captureFileName,
                         std::shared_ptr<platform::MessagePort> window, size_t collectCapacity)
    : pool_(pool),
      device_(device),
      deviceIndex_(deviceIndex),
      captureFileName_(std::move(captureFileName)),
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
}

bool TReadThread::Hand(uint16_t* buffer) {
    // Closing the ring releases FreeSlots once, so a wait that began before the close ends.
    FreeSlots.Wait();
    if (ring_.Put(buffer)) return true;
    FreeSlots.Release();
    return false;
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
        ring_.FilledSlots.Wait();
        if (Terminated()) break;
        if (uint16_t* buffer = ring_.Remove()) {
            FreeSlots.Release();
            if (keep) {
                CollectList.push_back(buffer);
                collectCount_.store(CollectList.size(), std::memory_order_relaxed);
            } else {
                pool_.Release(buffer);
            }
        }
        if (Terminated()) break;
    }
}

void TReadThread::StopCollecting() {
    ring_.Close();
    // Frames still queued will not be written; they go back at once.
    ring_.Drain([this](uint16_t* buffer) { pool_.Release(buffer); });
    // Wake an acquisition thread that waits for room, so that it sees the closed ring.
    FreeSlots.Release();
}

void TReadThread::Save() {
    CaptureFile file;
    if (const uint32_t error = file.Create(captureFileName_)) {
        window_->Post(UM_SAVEFAILED, static_cast<uint32_t>(SaveStage::Create), error);
        result_.store(SaveResult::Failed);
        return;
    }
    const auto high = static_cast<int64_t>(CollectList.size()) - 1;
    uint32_t error = WriteCapture(CollectList, high, file, *window_);
    SaveStage stage = SaveStage::Write;
    if (const uint32_t closeError = file.Close(); error == 0 && closeError != 0) {
        error = closeError;
        stage = SaveStage::Close;
    }
    if (error != 0) {
        window_->Post(UM_SAVEFAILED, static_cast<uint32_t>(stage), error);
        result_.store(SaveResult::Failed);
        return;
    }
    // The board learns that the capture is safely on disk.
    device_.DIO_Write1(static_cast<uint32_t>(deviceIndex_), 8, kTrueFlag);
    result_.store(SaveResult::Saved);
}

void TReadThread::ReleaseCollected() {
    for (uint16_t* buffer : CollectList) pool_.Release(buffer);
    CollectList.clear();
    CollectList.shrink_to_fit();
}
