/*
 * Keeps the written description of a run whose capture is split into segments: a sidecar and a
 * summary per segment, and one index for the run. Opened() starts a segment's record in current_
 * and its entry in index_, Absorb() brings both up to date from the figures handed in, and
 * Closed() or Finish() completes them. Closing a segment, or running short of disk space, can let
 * the oldest closed ones go. mutex_ guards index_, problems_ and toldAtStop_ for callers asking
 * meanwhile; current_ is used without it, so the methods that change it must run one after
 * another.
 */
#include "capture/SegmentSeries.h"

#include <algorithm>
#include <utility>

#include "capture/CaptureFile.h"
#include "capture/SummaryThread.h"
#include "description/RunIndexFile.h"
#include "description/Sidecar.h"
#include "description/SummaryFile.h"
#include "description/Xxh3Checksum.h"
#include "device/DeviceLibrary.h"
#include "platform/AtomicFile.h"
#include "platform/ErrorText.h"
#include "platform/UtcTime.h"

namespace {

// Both separators count, so "runs/a.bin" and "runs\a.bin" each give "a.bin"; a path that ends in a
// separator gives an empty name.
std::string FileName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

//! Appends the notes of from to to, their atSample counted from first; to keeps its first
//! RunRecord::NotesKept, count counts them all.
void AddNotes(const std::vector<FrameNote>& from, uint64_t first, std::vector<FrameNote>& to,
              uint64_t& count) {
    for (FrameNote note : from) {
        ++count;
        if (to.size() >= RunRecord::NotesKept) continue;
        // Clamped, because the positions are unsigned: with first 1000, a note at 1500 becomes
        // 500, and one at 900 becomes 0 instead of wrapping to a huge number.
        note.atSample -= std::min(note.atSample, first);
        to.push_back(note);
    }
}

double Seconds(std::chrono::system_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

}  // namespace

// indexPath_ is made from the member capturePath_, since setup.capturePath has been moved from by
// then; capturePath_ must therefore stay declared before indexPath_.
SegmentSeries::SegmentSeries(Setup setup, platform::MessagePort& window)
    : capturePath_(std::move(setup.capturePath)),
      indexPath_(RunIndexFile::PathFor(capturePath_)),
      split_(setup.split),
      durable_(setup.durable),
      compressed_(setup.compressed),
      diskSpace_(setup.diskSpace ? std::move(setup.diskSpace) : platform::QueryDiskSpace),
      window_(window) {
    platform::DiskSpace space;
    const bool known = diskSpace_(capturePath_, space) == 0;
    // A limit the user gave wins, even 0, which turns WatchDisk() off. Otherwise the default
    // follows from the disk's capacity, taken as 0 when the disk could not be asked.
    keepFree_ =
        split_.keepFreeBytes.value_or(SplitOptions::DefaultKeepFree(known ? space.capacity : 0));
    // index_.run is both the run's running total and the template Opened() copies for each
    // segment, so what is set here shows up in every segment's record unless Opened() replaces it.
    index_.run = std::move(setup.base);
    index_.run.captureFile = FileName(capturePath_);
    index_.run.streamed = true;
    index_.run.checksumAlgorithm.clear();
    index_.run.checksum.clear();
    index_.splitBytes = split_.bytes;
    if (split_.ms) index_.splitSeconds = static_cast<double>(*split_.ms) / 1000.0;
    index_.keep = split_.keep;
    index_.perEvent = split_.perEvent;
    index_.keepFreeBytes = keepFree_;
}

std::string SegmentSeries::SegmentPath(uint32_t index) const {
    return RunIndexFile::SegmentPath(capturePath_, index, compressed_);
}

std::string SegmentSeries::SegmentName(uint32_t index) const {
    return FileName(SegmentPath(index));
}

// Starts the description of segment index, counted from 1. The new entry must be in index_ before
// anything calls Absorb() or Hold(), as both write to the last entry.
void SegmentSeries::Opened(uint32_t index, uint64_t firstSample,
                           std::chrono::system_clock::time_point now,
                           const std::optional<TriggerRecord>& trigger) {
    if (index == 1) firstOpened_ = now;
    // With a clock the board tells, a segment's first sample is read at the run's start and
    // its index's worth of clock ticks; without one, when the segment opened.
    const double hz = index_.run.sampleClockHz;
    // For example, at 1,000,000 samples per second a segment whose first sample is 2,500,000
    // starts 2.5 s after the first one opened, however late the file itself was made. Segments per
    // event take now, and Hold() replaces it with the trigger's time.
    const auto startedAt =
        hz > 0.0 && index > 1 && !split_.perEvent
            ? firstOpened_ +
                  std::chrono::duration_cast<std::chrono::system_clock::duration>(
                      std::chrono::duration<double>(static_cast<double>(firstSample) / hz))
            : now;
    currentOpened_ = now;
    const std::string started = platform::UtcTimeText(startedAt);

    // The copy brings along the totals of the segments before, so the counts and gap lists are
    // cleared below; otherwise segment 2 would begin with segment 1's frames and failures.
    current_ = index_.run;
    current_.captureFile = SegmentName(index);
    current_.startedUtc = started;
    current_.stoppedUtc.clear();
    current_.stopReason = StopReason::Unknown;
    current_.framesRead = current_.framesWritten = current_.framesFailed = 0;
    current_.failedFrames.clear();
    current_.framesShort = 0;
    current_.shortFrames.clear();
    current_.overruns = 0;
    current_.samplesInFile = current_.bytesInFile = 0;
    current_.lastFrameCutTo = 0;
    current_.checksumAlgorithm = Xxh3Checksum::AlgorithmName;
    // The checksum over no bytes yet, to agree with the bytesInFile of 0 in a sidecar written
    // before the first figures arrive.
    current_.checksum = Xxh3Checksum::Hex(Xxh3Checksum().Value());
    current_.segment = SegmentPlace{index,
                                    FileName(indexPath_),
                                    firstSample,
                                    started,
                                    index > 1 ? SegmentName(index - 1) : std::string(),
                                    std::string(),
                                    true};
    SegmentEntry entry;
    entry.index = index;
    entry.file = current_.captureFile;
    entry.firstSample = firstSample;
    entry.startedUtc = started;
    {
        const std::lock_guard lock(mutex_);
        if (index == 1) index_.run.startedUtc = started;
        // What the run had written before this segment. Absorb() adds the segment's own frame
        // count to it, so repeated figures for one segment are not counted twice.
        framesBefore_ = index_.run.framesWritten;
        index_.segments.push_back(entry);
    }
    currentClosed_ = false;
    // Set by Closed() only when an event ended the segment, because its successor's name was left
    // empty then. The finished sidecar is written a second time with that one link filled in.
    if (previous_) {
        // The event before learns which segment follows it.
        previous_->segment->next = current_.captureFile;
        const std::string path = Sidecar::PathFor(SegmentPath(previous_->segment->index));
        if (const std::string problem = Sidecar::Write(path, *previous_, durable_);
            !problem.empty()) {
            Problem("Cannot write the sidecar \"" + path + "\": " + problem + ".");
        }
        previous_.reset();
    }
    // Hold() writes the sidecar and the index itself, after putting the trigger in, so both are
    // written once.
    if (trigger) {
        Hold(*trigger);
        return;
    }
    WriteSidecar();
    WriteIndex();
}

void SegmentSeries::EventBegan(const TriggerRecord& trigger) {
    Hold(trigger);
}

// Ties the open segment to its event, whether the trigger was known on opening or came later
// through EventBegan(). It takes mutex_ itself and must be called without it.
void SegmentSeries::Hold(const TriggerRecord& trigger) {
    current_.trigger = trigger;
    // The first sample is the event's history's, read at the board's clock from the stream's
    // start, as the trigger's time is.
    current_.startedUtc = current_.segment->firstSampleUtc = trigger.utc;
    {
        const std::lock_guard lock(mutex_);
        SegmentEntry& entry = Current();
        entry.startedUtc = trigger.utc;
        TriggeredEvent event;
        event.triggerSample = trigger.sampleInFile.value_or(0);
        event.streamFirstSample = trigger.samplesBefore;
        // The stretch of the stream between the events kept. If the last event began at stream
        // sample 5000 and kept 2000, streamKept_ is 7000; a next event beginning at 10000 then has
        // 3000 samples not kept before it.
        event.samplesNotKeptBefore = trigger.samplesBefore - streamKept_;
        entry.event = event;
    }
    WriteSidecar();
    WriteIndex();
}

// Refreshes the open segment's sidecar alone. The index in memory is up to date as well, but its
// file catches up at the next WriteIndex().
void SegmentSeries::Durable(const SegmentFigures& figures) {
    Absorb(figures);
    WriteSidecar();
}

// Finishes a segment while the run goes on. The order matters: the file is completed, synced and
// closed before the sidecar calls it closed, and the index follows the sidecar and the summary it
// goes with.
void SegmentSeries::Closed(const SegmentFigures& figures, CaptureFile& file) {
    // Counted among the kept ones from now on: the oldest beyond --keep goes before the wait
    // for the disk, so that the run's files never hold more than --keep segments and the one
    // being written.
    ApplyKeep(1);
    // A compressed segment ends in its last frame and seek table, written before the sync.
    const uint32_t finishError = file.Finish();
    // What the sidecar will say must be on the disk first.
    const uint32_t syncError = durable_ ? file.Sync() : 0;
    // Closed as soon as it is full, so that it can be read (and let go) while the run goes on,
    // also where an open file can be neither.
    const uint32_t closeError = file.Close();
    // The earliest failure is the one reported, as later steps may fail because of it. The segment
    // is still described and listed as closed.
    if (const uint32_t error = finishError != 0 ? finishError
                               : syncError != 0 ? syncError
                                                : closeError) {
        Problem("Cannot close the segment \"" + SegmentPath(figures.index) +
                "\": " + CaptureFile::ErrorText(error) + ". Its sidecar says what it should hold.");
    }
    // A copy, as the compressed size and checksum can be added only after Finish() has written the
    // end of the file.
    SegmentFigures closed = figures;
    if (file.Compressing()) {
        closed.compressed = {file.CompressedFigures().bytes, file.CompressedFigures().checksum};
    }
    Absorb(closed);
    const auto now = std::chrono::system_clock::now();
    current_.stopReason = StopReason::Split;
    current_.stoppedUtc = platform::UtcTimeText(now);
    // Names the next segment before it exists, so that this sidecar need not be written again. If
    // no further segment comes, Finish() clears the name.
    current_.segment->next = SegmentName(figures.index + 1);
    current_.segment->open = false;
    // Must follow the lines above, as it replaces the stop reason and the next name they set, and
    // precede the sidecar's writing.
    if (figures.ended) EventEnded(*figures.ended);
    {
        const std::lock_guard lock(mutex_);
        SegmentEntry& entry = Current();
        entry.state = SegmentEntry::State::Closed;
        entry.closedUtc = current_.stoppedUtc;
        entry.checksum = current_.checksum;
    }
    WriteSidecar();
    WriteSummary(figures.summary);
    WriteIndex();
    Tell(SegmentEvent::Closed, figures.index);
    // Comes after the Closed message, so that the window hears of a segment's close before it can
    // hear of its removal.
    ApplyKeep();
    if (figures.ended) previous_ = current_;
}

void SegmentSeries::EventEnded(const SegmentEnd& ended) {
    // Its own stop reason; the next segment is not known until the next event comes.
    current_.stopReason = ended.why;
    current_.segment->next.clear();
    if (current_.trigger) current_.trigger->stopSampleInFile = ended.stopSample;
    // Tells Finish() that no segment is open, so that a stop between events does not close this
    // one again with the run's stop reason.
    currentClosed_ = true;
    if (current_.trigger) streamKept_ = current_.trigger->samplesBefore + current_.samplesInFile;
}

// Takes in the figures without writing to the disk. The summary is held for Finish(), which
// describes the last segment.
void SegmentSeries::Written(const SegmentFigures& figures) {
    Absorb(figures);
    lastSummary_ = figures.summary;
}

// The figures are the segment's totals so far, not what was added since the last call; only the
// notes are new ones and get appended. NoteFrames() locks mutex_ itself, so it runs before the
// lock here.
void SegmentSeries::Absorb(const SegmentFigures& figures) {
    NoteFrames(figures.notes);
    current_.framesRead = current_.framesWritten = figures.frames;
    current_.bytesInFile = figures.bytes;
    // Two bytes make a sample: 1000 bytes are 500 samples.
    current_.samplesInFile = figures.bytes / 2;
    current_.checksum = figures.checksum;
    if (figures.compressed) current_.compressed = figures.compressed;
    const double hz = current_.sampleClockHz;
    // With a known sample clock the length follows from the samples, 500,000 at 1,000,000 per
    // second being 0.5 s; without one, from the computer's clock since the segment opened.
    current_.durationSeconds = hz > 0.0
                                   ? static_cast<double>(current_.samplesInFile) / hz
                                   : Seconds(std::chrono::system_clock::now() - currentOpened_);
    if (current_.durationSeconds > 0.0) {
        current_.averageSamplesPerSecond =
            static_cast<double>(current_.samplesInFile) / current_.durationSeconds;
    }
    const std::lock_guard lock(mutex_);
    SegmentEntry& entry = Current();
    // Adds only the growth: with 400 bytes in the entry and 1000 in the figures the run gains 600,
    // and the same figures again add 0. entry.bytes must therefore be set after this line.
    index_.run.bytesInFile += figures.bytes - entry.bytes;
    index_.run.framesWritten = framesBefore_ + figures.frames;
    index_.run.framesRead = index_.run.framesWritten;
    entry.bytes = figures.bytes;
    entry.samples = figures.bytes / 2;
    entry.framesFailed = current_.framesFailed;
    index_.run.samplesInFile = index_.run.bytesInFile / 2;
}

// Each failed read is noted twice: in the segment's record, counted from the segment's first
// sample, and in the index, at its position as given. Short frames go to the segment's record
// only.
void SegmentSeries::NoteFrames(const FrameNoteFeed::Notes& notes) {
    const uint64_t first = current_.segment->firstSample;
    AddNotes(notes.failed, first, current_.failedFrames, current_.framesFailed);
    AddNotes(notes.shortFrames, first, current_.shortFrames, current_.framesShort);
    for (const FrameNote& note : notes.failed) {
        if (note.code == DeviceLibrary::OverrunError) ++current_.overruns;
    }
    // The index counts the run's gaps in the run's samples.
    const std::lock_guard lock(mutex_);
    AddNotes(notes.failed, 0, index_.run.failedFrames, index_.run.framesFailed);
}

void SegmentSeries::WriteSidecar() {
    const std::string path = Sidecar::PathFor(SegmentPath(current_.segment->index));
    const std::string problem = Sidecar::Write(path, current_, durable_);
    if (!problem.empty()) {
        Problem("Cannot write the sidecar \"" + path + "\": " + problem + ".");
    }
}

void SegmentSeries::WriteSummary(const std::shared_ptr<const SampleSummary>& summary) {
    const std::string path = SummaryFile::PathFor(SegmentPath(current_.segment->index));
    if (!summary) {
        // Its pass was given up (no thread or memory for it); one of an earlier run goes.
        (void)platform::AtomicFile::Remove(path);
        Problem("The summary \"" + path + "\" was left out: " + SummaryThread::LeftOut +
                ". The segment is not affected; digirec inspect --index makes it.");
        return;
    }
    // The summary is shared and const, so the gaps are filled in on a copy. The list may be
    // shorter than the count, as AddNotes() stops at RunRecord::NotesKept.
    SampleSummary described = *summary;
    described.failedFrames = current_.framesFailed;
    described.failedList = current_.failedFrames;
    described.samplesPerFrame = current_.samplesPerFrame;
    if (std::string problem = SummaryFile::Write(path, described, durable_); !problem.empty()) {
        Problem("Cannot write the summary \"" + path + "\": " + problem +
                ". The segment is not affected; digirec inspect --index makes it again.");
    }
}

// Writes from a copy, so that mutex_ is not held during the disk access and questions from other
// threads need not wait for it. Callers must have released mutex_ before.
void SegmentSeries::WriteIndex() {
    RunIndex index;
    {
        const std::lock_guard lock(mutex_);
        index = index_;
    }
    const std::string problem = RunIndexFile::Write(indexPath_, index, durable_);
    indexWritten_ = problem.empty();
    if (!problem.empty()) {
        Problem("Cannot write the run's index \"" + indexPath_ + "\": " + problem + ".");
    }
}

// closing counts segments about to be closed. With keep at 3 and three closed, closing 1 gives 4,
// so the oldest goes; after the close, 3 is not above 3 and nothing more goes. The loop also ends
// when LetGoOldest() finds none left.
void SegmentSeries::ApplyKeep(uint64_t closing) {
    if (!split_.keep) return;
    while (ClosedCount() + closing > *split_.keep && LetGoOldest(SegmentEvent::LetGoToKeep)) {
    }
}

uint64_t SegmentSeries::ClosedCount() const {
    const std::lock_guard lock(mutex_);
    return static_cast<uint64_t>(std::count_if(
        index_.segments.begin(), index_.segments.end(), [this](const SegmentEntry& entry) {
            // Segments that could not be removed are not counted; otherwise ApplyKeep() would go
            // on removing newer ones to make up for them.
            return entry.state == SegmentEntry::State::Closed &&
                   !notRemovable_.contains(entry.index);
        }));
}

// Returns false only when no closed, removable segment is left. A failed removal returns true, as
// the segment is then marked and the next call moves on to another, so that callers' loops still
// come to an end.
bool SegmentSeries::LetGoOldest(SegmentEvent why) {
    uint32_t index = 0;
    {
        const std::lock_guard lock(mutex_);
        for (const SegmentEntry& entry : index_.segments) {
            if (entry.state == SegmentEntry::State::Closed &&
                !notRemovable_.contains(entry.index)) {
                index = entry.index;
                break;
            }
        }
    }
    // Segments are numbered from 1, so 0 means none was found.
    if (index == 0) return false;
    const std::string path = SegmentPath(index);
    // The capture file goes first: if that fails, its sidecar and summary are still there to
    // describe it. Once it is gone, a leftover sidecar or summary is reported but does not keep
    // the segment.
    if (const uint32_t error = platform::AtomicFile::Remove(path)) {
        // It stays, whole and described; the next oldest may go in its place.
        notRemovable_[index] = true;
        Problem("Cannot remove the segment \"" + path + "\": " + platform::ErrorText(error) +
                ". It stays, whole.");
        return true;
    }
    const std::pair<const char*, std::string> described[] = {
        {"sidecar", Sidecar::PathFor(path)}, {"summary", SummaryFile::PathFor(path)}};
    for (const auto& [what, file] : described) {
        if (const uint32_t error = platform::AtomicFile::Remove(file)) {
            Problem(std::string("Cannot remove the ") + what + " \"" + file +
                    "\" of a segment let go: " + platform::ErrorText(error) + ".");
        }
    }
    {
        const std::lock_guard lock(mutex_);
        // Looked up again by its index, as mutex_ was released during the removal. The entry stays
        // in the list as let go, so the index still tells of the segment.
        for (SegmentEntry& entry : index_.segments) {
            if (entry.index != index) continue;
            entry.state = SegmentEntry::State::LetGo;
            entry.letGoUtc = platform::UtcTimeText(std::chrono::system_clock::now());
        }
    }
    WriteIndex();
    Tell(why, index);
    return true;
}

void SegmentSeries::WatchDisk() {
    // Low space is told once in a run; after that the watch does nothing more.
    if (keepFree_ == 0 || lowSpaceTold_) return;
    for (;;) {
        platform::DiskSpace space;
        // A disk that cannot say is watched no further than it can; the writes still tell.
        if (diskSpace_(capturePath_, space) != 0) return;
        if (space.available >= keepFree_) return;
        // Without --keep no segment is removed for space. With it, the space is measured again
        // after each removal, so no more go than are needed.
        if (!split_.keep || !LetGoOldest(SegmentEvent::LetGoForSpace)) break;
    }
    lowSpaceTold_ = true;
    Tell(SegmentEvent::LowDiskSpace, 0);
}

// Ends the description at the run's stop: with the last segment closed already, with none ever
// opened, or with one still to close. The last segment's figures must have come through Written()
// before. Problems are returned here instead of being told one by one.
std::vector<std::string> SegmentSeries::Finish(const RunRecord& run,
                                               const FrameNoteFeed::Notes& rest) {
    finishing_ = true;
    if (currentClosed_) {
        // Stopped between events: every segment is closed, each with its event's end.
        {
            const std::lock_guard lock(mutex_);
            Describe(run);
        }
        WriteIndex();
        return TakeProblems();
    }
    if (!current_.segment) {
        // Nothing was ever kept: the index alone says how the run went.
        {
            const std::lock_guard lock(mutex_);
            index_.run = run;
            index_.run.captureFile = FileName(capturePath_);
            index_.ended = true;
        }
        WriteIndex();
        return TakeProblems();
    }
    // The notes that came after the last figures; they must be in before the entry's failure count
    // and the sidecar are written.
    NoteFrames(rest);
    current_.stopReason = run.stopReason;
    current_.stoppedUtc = run.stoppedUtc;
    current_.segment->open = false;
    current_.segment->next.clear();
    current_.lastFrameCutTo = run.lastFrameCutTo;
    {
        const std::lock_guard lock(mutex_);
        SegmentEntry& entry = Current();
        entry.state = SegmentEntry::State::Closed;
        entry.closedUtc = run.stoppedUtc;
        entry.checksum = current_.checksum;
        entry.framesFailed = current_.framesFailed;
        Describe(run);
    }
    WriteSidecar();
    WriteSummary(lastSummary_);
    WriteIndex();
    Tell(SegmentEvent::Closed, current_.segment->index);
    // The last segment counts among the closed ones now.
    ApplyKeep();
    return TakeProblems();
}

// Replaces the running totals with the run's final record, saving first what only the segments
// know. The caller must hold mutex_.
void SegmentSeries::Describe(const RunRecord& run) {
    // The whole run as one capture's sidecar would say it, but for the checksum: each
    // segment has its own.
    const uint64_t bytes = index_.run.bytesInFile;
    std::vector<FrameNote> failed = index_.run.failedFrames;
    const uint64_t failedCount = index_.run.framesFailed;
    index_.run = run;
    index_.run.captureFile = FileName(capturePath_);
    // Keeps the sum over the segments, those let go included, in place of the size in the run's
    // record.
    index_.run.bytesInFile = bytes;
    index_.run.samplesInFile = bytes / 2;
    index_.run.checksumAlgorithm.clear();
    index_.run.checksum.clear();
    index_.run.compressed.reset();
    if (split_.perEvent) {
        // The gaps within the events, at the run's samples as the segments place them; the
        // stream's positions that the run's record has mean nothing among the events kept.
        index_.run.failedFrames = std::move(failed);
        index_.run.framesFailed = failedCount;
        index_.run.shortFrames.clear();
        if (index_.run.trigger) {
            index_.run.trigger->sampleInFile.reset();
            index_.run.trigger->utc.clear();
            index_.run.trigger->stopSampleInFile.reset();
        }
    }
    index_.ended = true;
}

std::optional<SegmentEntry> SegmentSeries::Entry(uint32_t index) const {
    const std::lock_guard lock(mutex_);
    for (const SegmentEntry& entry : index_.segments) {
        if (entry.index == index) return entry;
    }
    return std::nullopt;
}

std::vector<std::string> SegmentSeries::TakeProblems() {
    const std::lock_guard lock(mutex_);
    return std::exchange(problems_, {});
}

// The entry of the newest segment. At least one must have been opened, and the caller must hold
// mutex_; the reference does not outlast the next Opened(), which may move the list.
SegmentEntry& SegmentSeries::Current() {
    return index_.segments.back();
}

// The message carries no text: the window hears that there is a problem and fetches the words with
// TakeProblems(). It locks mutex_, so it must not be called with the lock held.
void SegmentSeries::Problem(std::string text) {
    {
        const std::lock_guard lock(mutex_);
        problems_.push_back(std::move(text));
    }
    if (!finishing_) Tell(SegmentEvent::Problem, current_.segment ? current_.segment->index : 0);
}

void SegmentSeries::Tell(SegmentEvent event, uint32_t index) {
    // From the start of Finish() on, events are kept in order for TakeToldAtStop() instead of
    // being posted.
    if (finishing_) {
        const std::lock_guard lock(mutex_);
        toldAtStop_.push_back({event, index});
        return;
    }
    PostMessage(window_, msg::Segment{event, index});
}

// Hands the events over and empties the list, so that each is reported once.
std::vector<msg::Segment> SegmentSeries::TakeToldAtStop() {
    const std::lock_guard lock(mutex_);
    return std::exchange(toldAtStop_, {});
}

// The count and the list are copied under one lock, so they belong together.
SegmentSeries::Gaps SegmentSeries::GapsKept() const {
    const std::lock_guard lock(mutex_);
    return {index_.run.framesFailed, index_.run.failedFrames};
}

SegmentSeries::Counts SegmentSeries::SegmentCounts() const {
    const std::lock_guard lock(mutex_);
    Counts counts;
    for (const SegmentEntry& entry : index_.segments) {
        // Entries are added in order and not erased, so the last one's index is the number made.
        counts.made = entry.index;
        if (entry.state == SegmentEntry::State::LetGo) ++counts.letGo;
    }
    return counts;
}
