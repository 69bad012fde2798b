#include "capture/SegmentedFrames.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "capture/FrameBuffer.h"
#include "description/RunIndexFile.h"
#include "platform/PerformanceCounter.h"

namespace {

SegmentSeries::Setup Durable(SegmentSeries::Setup setup, uint32_t syncMs) {
    setup.durable = syncMs > 0;
    return setup;
}

}  // namespace

SegmentedFrames::SegmentedFrames(FramePool& pool, CaptureFile& first, platform::MessagePort& window,
                                 uint32_t syncMs, SegmentSeries::Setup setup, FrameNoteFeed& feed)
    : StreamedFrames(pool, first, window, syncMs),
      split_(setup.split),
      clockHz_(setup.base.sampleClockHz),
      feed_(feed),
      series_(std::make_shared<SegmentSeries>(Durable(std::move(setup), syncMs), window)),
      closer_(std::make_unique<SegmentCloser>([series = series_] { series->WatchDisk(); })) {
    // Started with the run's other threads, so that a thread the system refuses stops the
    // start rather than the run.
    closer_->Resume();
}

SegmentedFrames::~SegmentedFrames() {
    // Its last jobs still describe what was written.
    closer_.reset();
}

void SegmentedFrames::Prepare() {
    openedTicks_ = platform::QueryPerformanceCounter();
    closer_->Add(
        [series = series_, now = std::chrono::system_clock::now()] { series->Opened(1, 0, now); });
}

bool SegmentedFrames::BeforeBatch() {
    if (!TakeMarks()) return false;
    return !SegmentFull() || MoveOn();
}

void SegmentedFrames::EventBegins(const TriggerRecord& trigger) {
    marks_.push_back({Kept(), trigger, std::nullopt});
}

void SegmentedFrames::EventEnds(StopReason why, std::optional<uint64_t> stopSample) {
    marks_.push_back({Kept(), std::nullopt, SegmentEnd{why, stopSample}});
}

bool SegmentedFrames::WriteDue(bool restRanOut) {
    const bool more = StreamedFrames::WriteDue(restRanOut);
    // An event's segment closes once its last frame is written, not when the next begins.
    if (Accepting()) (void)TakeMarks();
    return more;
}

std::optional<size_t> SegmentedFrames::NextMark() const {
    if (marks_.empty()) return std::nullopt;
    return marks_.front().frame;
}

bool SegmentedFrames::TakeMarks() {
    while (!marks_.empty() && marks_.front().frame == Written()) {
        Mark mark = std::move(marks_.front());
        marks_.pop_front();
        if (mark.ends && !idle_) {
            CloseSegment(mark.ends);
            idle_ = true;
        }
        if (!mark.begins) continue;
        if (idle_) {
            if (!OpenNext(std::move(mark.begins))) return false;
            idle_ = false;
            continue;
        }
        // The first event: segment 1 is open, and empty.
        streamFirst_ = mark.begins->samplesBefore;
        closer_->Add([series = series_, trigger = *mark.begins] { series->EventBegan(trigger); });
    }
    return true;
}

bool SegmentedFrames::SegmentFull() const {
    const uint64_t bytes = SegmentBytes();
    if (bytes == 0 || !split_.Active()) return false;
    if (split_.bytes) {
        return bytes + 2 * uint64_t{FrameBuffer::SampleCount(frames_[head_])} > *split_.bytes;
    }
    if (clockHz_ > 0.0) return BytesWritten() / 2 >= TimeBoundary(SegmentIndex());
    const auto elapsed = static_cast<double>(platform::QueryPerformanceCounter() - openedTicks_);
    return elapsed * 1000.0 >= static_cast<double>(*split_.ms) *
                                   static_cast<double>(platform::QueryPerformanceFrequency());
}

size_t SegmentedFrames::BatchFrames() const {
    const size_t most = StreamedFrames::BatchFrames();
    // The first frame fits (BeforeBatch saw to it); the batch ends where the segment does.
    uint64_t bytes = SegmentBytes();
    uint64_t sample = BytesWritten() / 2;
    const uint64_t boundary =
        !split_.bytes && clockHz_ > 0.0 ? TimeBoundary(SegmentIndex()) : UINT64_MAX;
    size_t count = 0;
    // An event's first and last frames are a segment's.
    const std::optional<size_t> mark = NextMark();
    const size_t markAt = mark && *mark > Written() ? *mark - Written() : SIZE_MAX;
    for (; count < most && count < markAt; ++count) {
        const uint64_t frameBytes = 2 * uint64_t{FrameBuffer::SampleCount(frames_[head_ + count])};
        const bool fits = split_.bytes ? bytes + frameBytes <= *split_.bytes : sample < boundary;
        if (count > 0 && !fits) break;
        bytes += frameBytes;
        sample += frameBytes / 2;
    }
    return count;
}

uint64_t SegmentedFrames::TimeBoundary(uint32_t index) const {
    // From the run's start, so that the boundaries do not drift by a frame each.
    return static_cast<uint64_t>(std::llround(static_cast<double>(index) *
                                              static_cast<double>(*split_.ms) * clockHz_ / 1000.0));
}

SegmentFigures SegmentedFrames::Figures(uint64_t notesEnd) {
    SegmentFigures figures;
    figures.index = SegmentIndex();
    figures.bytes = SegmentBytes();
    figures.frames = Written() - framesBefore_;
    figures.checksum = checksum_.Hex();
    if (!split_.perEvent) {
        figures.notes = feed_.TakeBefore(notesEnd);
        return figures;
    }
    // The acquisition thread counts the samples of the board's stream.
    const uint64_t streamEnd = streamFirst_ + (std::min(notesEnd, BytesWritten() / 2) - runFirst_);
    figures.notes =
        InEvent(feed_.TakeBefore(notesEnd == UINT64_MAX ? UINT64_MAX : streamEnd), streamEnd);
    return figures;
}

FrameNoteFeed::Notes SegmentedFrames::InEvent(FrameNoteFeed::Notes notes,
                                              uint64_t streamEnd) const {
    const auto place = [this, streamEnd](std::vector<FrameNote>& list) {
        // A gap before the event's first sample, or after its last, lies between events: no
        // gap of its file.
        std::erase_if(list, [this, streamEnd](const FrameNote& note) {
            return note.atSample <= streamFirst_ || note.atSample >= streamEnd;
        });
        for (FrameNote& note : list) note.atSample = runFirst_ + (note.atSample - streamFirst_);
    };
    place(notes.failed);
    place(notes.shortFrames);
    return notes;
}

bool SegmentedFrames::MoveOn() {
    CloseSegment(std::nullopt);
    return OpenNext(std::nullopt);
}

void SegmentedFrames::CloseSegment(std::optional<SegmentEnd> ended) {
    // A gap that falls right at the boundary is the next segment's, at its start.
    const uint64_t end = BytesWritten() / 2;
    // The first segment's file is the run's, which outlives the closer; the others go with
    // their close.
    std::shared_ptr<CaptureFile> closing(std::move(owned_));
    SegmentFigures figures = Figures(end);
    if (std::optional<SampleSummary> summary = TakeSummary())
        figures.summary = std::make_shared<const SampleSummary>(std::move(*summary));
    figures.ended = ended;
    closeSlot_.Wait();
    if (split_.keep) {
        // The oldest segment beyond --keep goes before the next one's first write, so that
        // the files never hold more than --keep segments and the one being written. Only the
        // removal is waited for, not the close (which may make a whole segment durable).
        closer_->Add([this, series = series_] {
            series->MakeRoomForNext();
            roomMade_.Release();
        });
    }
    closer_->Add([this, series = series_, figures = std::move(figures), file = file_, closing] {
        series->Closed(figures, *file);
        closeSlot_.Release();
    });
    if (split_.keep) roomMade_.Wait();
    // Until the next opens, nothing is written: file_ names no file.
    file_ = &none_;
}

bool SegmentedFrames::OpenNext(std::optional<TriggerRecord> trigger) {
    const uint32_t index = SegmentIndex() + 1;
    owned_ = std::make_unique<CaptureFile>();
    file_ = owned_.get();
    if (series_->Compressed()) owned_->Compress();
    if (const uint32_t error = owned_->Create(series_->SegmentPath(index))) {
        Fail(SaveStage::Write, error);
        Drop();
        return false;
    }
    fileStart_ = BytesWritten();
    framesBefore_ = Written();
    checksum_.Reset();
    index_.store(index, std::memory_order_relaxed);
    openedTicks_ = platform::QueryPerformanceCounter();
    runFirst_ = fileStart_ / 2;
    if (trigger) streamFirst_ = trigger->samplesBefore;
    closer_->Add([series = series_, index, first = fileStart_ / 2,
                  now = std::chrono::system_clock::now(),
                  trigger = std::move(trigger)] { series->Opened(index, first, now, trigger); });
    return true;
}

void SegmentedFrames::Synced() {
    closer_->Add(
        [series = series_, figures = Figures(BytesWritten() / 2)] { series->Durable(figures); });
}

FrameSink::Result SegmentedFrames::Finish() {
    WriteAll();
    if (Accepting()) (void)TakeMarks();
    if (idle_) {
        // Stopped between events: every segment is closed already, and the stop's notes
        // lie outside them.
        (void)feed_.TakeBefore(UINT64_MAX);
        const Result result = CloseAndReport();
        closer_->TellToEnd();
        closer_->WaitFor();
        return result;
    }
    // A compressed segment ends in its last frame and seek table, before any sync.
    if (Accepting()) {
        if (const uint32_t error = file_->Finish()) Fail(SaveStage::Write, error);
    }
    // With --sync the last segment is made durable as every other one, before its sidecar
    // says closed.
    if (Accepting() && series_->Durable()) {
        if (const uint32_t error = file_->Sync()) Fail(SaveStage::Write, error);
    }
    SegmentFigures figures = Figures(UINT64_MAX);
    if (std::optional<SampleSummary> summary = TakeSummary())
        figures.summary = std::make_shared<const SampleSummary>(std::move(*summary));
    if (file_->Compressing()) {
        figures.compressed = {file_->CompressedFigures().bytes,
                              file_->CompressedFigures().checksum};
    }
    closer_->Add([series = series_, figures = std::move(figures)] { series->Written(figures); });
    const Result result = CloseAndReport();
    closer_->TellToEnd();
    closer_->WaitFor();
    return result;
}
