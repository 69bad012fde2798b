#include "capture/StreamedFrames.h"

#include <algorithm>
#include <span>

#include "capture/WriteCapture.h"
#include "platform/PerformanceCounter.h"

static_assert(SummaryThread::MostFrames == StreamedFrames::PendingBound,
              "the summary's pass holds as much as the writer may hold unwritten");

StreamedFrames::StreamedFrames(FramePool& pool, CaptureFile& file, platform::MessagePort& window,
                               uint32_t syncMs)
    : FrameSink(pool, file, window), syncMs_(syncMs) {}

StreamedFrames::~StreamedFrames() {
    // The frames the summary's pass still holds go back before the pool can go.
    summary_.TellToEnd();
    summary_.WaitFor();
    GiveBackSummed();
}

bool StreamedFrames::Full(uint32_t queued, bool stopping) {
    // At the bound, no more is taken until some is written: memory stays bounded, and the
    // acquisition thread waits for room (a stop takes everything queued all the same).
    if (Pending() >= PendingBound && !stopping) {
        backlogged_.store(true, std::memory_order_relaxed);
        return true;
    }
    // Counted with what is about to be taken, so that an acquisition thread set free by this
    // take already sees the collector as full again.
    backlogged_.store(Pending() + queued >= PendingBound, std::memory_order_relaxed);
    return false;
}

bool StreamedFrames::WriteDue(bool restRanOut) {
    // One batch between takes, so that the acquisition thread always finds room; a slow
    // trickle of frames is written once the collector has rested in vain.
    if (Pending() >= FramesPerWrite()) {
        WriteBatch();
        return true;
    }
    if (restRanOut && Pending() > 0) WriteBatch();
    return false;
}

FrameSink::Result StreamedFrames::Finish() {
    WriteAll();
    // Every buffer is back before the last progress message says the save is done.
    summary_.Drain();
    GiveBackSummed();
    return CloseAndReport();
}

void StreamedFrames::WriteAll() {
    while (Accepting() && Pending() > 0 && WriteBatch()) {
    }
}

FrameSink::Result StreamedFrames::CloseAndReport() {
    // A write that failed has been told, and the file cut back to its whole frames.
    const Result result = CloseFile(0);
    if (result == Result::Saved) {
        const auto written = static_cast<uint32_t>(Written());
        PostMessage(window_, msg::SaveProgress{written, written});
    }
    return result;
}

size_t StreamedFrames::BatchFrames() const {
    return std::min(Pending(), FramesPerWrite());
}

bool StreamedFrames::WriteBatch() {
    if (!BeforeBatch()) return false;
    const size_t count = BatchFrames();
    const std::span<uint16_t* const> batch(frames_.data() + head_, count);
    const uint64_t whole = BytesWritten();
    if (const uint32_t error = WriteFrames(batch, *file_, &checksum_)) {
        // The file keeps the frames written whole before the failure; what arrives from now
        // on goes nowhere, and the window stops the run.
        (void)file_->CutTo(whole - fileStart_);
        Fail(SaveStage::Write, error);
        Drop();
        return false;
    }
    const size_t written = Written();
    // The summary's pass gives the buffers back once it has summed them up.
    ReleaseWritten(head_, head_ + count, summarize_ && summary_.Take(batch));
    GiveBackSummed();
    written_.store(written + count, std::memory_order_relaxed);
    head_ += count;
    // Entries already written are dropped from the front now and then, so that a long run
    // does not keep a pointer for every frame it ever wrote.
    if (head_ >= 4096 && head_ * 2 >= frames_.size()) {
        frames_.erase(frames_.begin(), frames_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
    waiting_.store(static_cast<uint32_t>(Pending()), std::memory_order_relaxed);
    PostMessage(window_, msg::SaveProgress{static_cast<uint32_t>(written + count),
                                           static_cast<uint32_t>(Kept())});
    return SyncDue();
}

bool StreamedFrames::SyncDue() {
    if (syncMs_ == 0) return true;
    const int64_t now = platform::QueryPerformanceCounter();
    if ((now - lastSync_) * 1000 < int64_t{syncMs_} * platform::QueryPerformanceFrequency()) {
        return true;
    }
    lastSync_ = now;
    // A flush that fails leaves the file's durability unknown: as a failed write.
    if (const uint32_t error = file_->Sync()) {
        Fail(SaveStage::Write, error);
        Drop();
        return false;
    }
    Synced();
    return true;
}

void StreamedFrames::GiveBack(uint16_t* frame) {
    pool_.Recycle(frame);
}

void StreamedFrames::GiveBackSummed() {
    summary_.TakeDone(summed_);
    for (uint16_t* frame : summed_) GiveBack(frame);
    summed_.clear();
}

std::optional<SampleSummary> StreamedFrames::TakeSummary() {
    std::optional<SampleSummary> summary = summary_.Finish();
    GiveBackSummed();
    if (!summarize_) return std::nullopt;
    if (summary) summary->checksum = checksum_.Value();
    return summary;
}
