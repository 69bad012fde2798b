/*
 * Holds kept frames in order and does the bookkeeping around writing them. Keep() appends,
 * ReleaseWritten() nulls entries once they are in the file, and Drop() releases the rest. A
 * failure told stays in error_, which ends Accepting() and makes CloseFile() return Failed.
 */
#include "capture/FrameSink.h"

#include "capture/FrameBuffer.h"
#include "capture/Messages.h"

FrameSink::FrameSink(FramePool& pool, CaptureFile& file, platform::MessagePort& window)
    : pool_(pool), file_(&file), window_(window) {}

FrameSink::~FrameSink() {
    // Whatever way the run ended, no buffer outlives it.
    Drop();
}

bool FrameSink::Full(uint32_t /*queued*/, bool /*stopping*/) {
    return false;
}

bool FrameSink::WriteDue(bool /*restRanOut*/) {
    return false;
}

void FrameSink::Keep(uint16_t* frame) {
    frames_.push_back(frame);
    kept_.fetch_add(1, std::memory_order_relaxed);
    waiting_.store(static_cast<uint32_t>(Pending()), std::memory_order_relaxed);
}

// Releases straight to the pool, not through GiveBack(), which is pure virtual here and cannot be
// called from the destructor.
void FrameSink::Drop() {
    // Entries already written are null; releasing null does nothing.
    for (size_t k = head_; k < frames_.size(); ++k) pool_.Release(frames_[k]);
    frames_.clear();
    frames_.shrink_to_fit();
    head_ = 0;
    waiting_.store(0, std::memory_order_relaxed);
}

void FrameSink::ReleaseWritten(size_t first, size_t end, bool handedOver) {
    uint64_t bytes = bytesWritten_.load(std::memory_order_relaxed);
    for (size_t k = first; k < end; ++k) {
        // Read the count while the buffer is still ours; 8192 samples add 16384 bytes.
        bytes += 2 * uint64_t{FrameBuffer::SampleCount(frames_[k])};
        if (!handedOver) GiveBack(frames_[k]);
        frames_[k] = nullptr;
    }
    bytesWritten_.store(bytes, std::memory_order_relaxed);
}

void FrameSink::Fail(SaveStage stage, uint32_t error) {
    error_ = error;
    PostMessage(window_, msg::SaveFailed{stage, error});
}

FrameSink::Result FrameSink::CloseFile(uint32_t writeError) {
    // Close even after a failure; a write error is told ahead of a close error.
    const uint32_t closeError = file_->Close();
    if (error_ != 0) return Result::Failed;  // told already
    if (writeError != 0) {
        Fail(SaveStage::Write, writeError);
        return Result::Failed;
    }
    if (closeError != 0) {
        Fail(SaveStage::Close, closeError);
        return Result::Failed;
    }
    return Result::Saved;
}
