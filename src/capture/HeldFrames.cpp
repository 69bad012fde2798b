#include "capture/HeldFrames.h"

#include "capture/WriteCapture.h"

HeldFrames::HeldFrames(FramePool& pool, CaptureFile& file, platform::MessagePort& window,
                       size_t capacity)
    : FrameSink(pool, file, window), capacity_(capacity) {}

HeldFrames::~HeldFrames() = default;

void HeldFrames::Prepare() {
    frames_.reserve(capacity_);
}

FrameSink::Result HeldFrames::Finish() {
    // A file that could not be opened at the start has its reason kept for this report.
    if (const uint32_t openError = file_->IsOpen() ? file_->Rewrite() : file_->OpenError()) {
        Fail(SaveStage::Create, openError);
        return Result::Failed;
    }
    const auto high = static_cast<int64_t>(frames_.size()) - 1;
    // Each frame's memory goes back as soon as its bytes are in the file. Nothing reads it
    // again, the run's peak memory falls as the file grows, and the file's pages can reuse
    // memory the process has just given back instead of memory the system must make ready.
    const uint32_t error = WriteCapture(
        frames_, high, *file_, window_,
        [this](size_t first, size_t end) {
            ReleaseWritten(first, end);
            written_.store(end, std::memory_order_relaxed);
        },
        &checksum_);
    return CloseFile(error);
}

void HeldFrames::GiveBack(uint16_t* frame) {
    pool_.Release(frame);
}
