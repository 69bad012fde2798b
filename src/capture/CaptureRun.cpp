#include "capture/CaptureRun.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <system_error>

#include "capture/RunLeftovers.h"
#include "description/RunIndexFile.h"
#include "description/Xxh3Checksum.h"
#include "device/BoardDetection.h"
#include "platform/PerformanceCounter.h"
#include "platform/Scheduling.h"
#include "platform/UtcTime.h"

using Step = RunObserver::Step;
using Worker = RunObserver::Worker;

CaptureRun::CaptureRun(DeviceLibrary& device, int32_t deviceIndex, std::string captureFileName,
                       std::shared_ptr<platform::MessagePort> window, const RunLimits& limits)
    : device_(device),
      deviceIndex_(deviceIndex),
      captureFileName_(std::move(captureFileName)),
      window_(std::move(window)),
      limits_(limits),
      file_(std::make_unique<CaptureFile>()),
      pool_(std::make_unique<FramePool>(FramePoints, limits.maxBuffers)) {}

CaptureRun::~CaptureRun() {
    if (stranded_) Strand();
}

void CaptureRun::StreamToFile(uint32_t syncMs) {
    stream_ = true;
    syncMs_ = syncMs;
}

void CaptureRun::SplitInto(SegmentSeries::Setup setup) {
    split_ = std::move(setup);
}

std::shared_ptr<SegmentSeries> CaptureRun::Segments() const {
    return collector_ ? collector_->Segments() : nullptr;
}

FrameNoteFeed::Notes CaptureRun::NotesLeft() const {
    FrameNoteFeed* feed = collector_ ? collector_->NoteFeed() : nullptr;
    return feed != nullptr ? feed->TakeBefore(UINT64_MAX) : FrameNoteFeed::Notes{};
}

void CaptureRun::EndAt(std::optional<uint64_t> samples, std::optional<uint64_t> timeMs) {
    sampleLimit_ = samples;
    timeLimitMs_ = timeMs;
}

uint32_t CaptureRun::OpenCaptureFile() {
    fileOpenTried_ = true;
    // A streamed file is this run's from the start: whatever it held goes now. A run in
    // segments writes its first segment first.
    if (stream_ && split_) {
        if (split_->compressed) file_->Compress();
        return file_->Create(RunIndexFile::SegmentPath(captureFileName_, 1, split_->compressed));
    }
    if (compress_) file_->Compress();
    return stream_ ? file_->Create(captureFileName_) : file_->Open(captureFileName_);
}

CaptureRun::StartResult CaptureRun::Start(RunObserver& observer) {
    if (!fileOpenTried_) OpenCaptureFile();
    if (stream_ && !file_->IsOpen()) {
        // Nowhere to stream to: the run goes unsaved, held in memory within the frame limit.
        stream_ = false;
        limits_.frameLimit = std::min(limits_.frameLimit, FrameLimit);
    }
    platform::RaiseProcessPriority();
    ConfigureBoard(observer);
    startFailure_ = ResolveTrigger();
    const StartResult result =
        startFailure_.empty() ? StartThreads(observer) : StartResult::TriggerRefused;
    if (result != StartResult::Started) {
        // Nothing was captured, so nothing is written; the board's stream is closed again.
        Abandon();
        if (streamOpen_)
            Checked(observer, "DIO_StreamClose",
                    device_.DIO_StreamClose(static_cast<uint32_t>(deviceIndex_)));
    }
    return result;
}

void CaptureRun::ConfigureBoard(RunObserver& observer) {
    const auto index = static_cast<uint32_t>(deviceIndex_);
    // Asked now, unless detection said it: a board that vanishes during the run can no
    // longer say who it was.
    if (!board_) board_ = QueryBoardIdentity(device_, index);
    observer.OnStep(Step::SettingClocks);
    inputClockHz_ = SetClocksToZero(observer);
    observer.OnInputClock(inputClockHz_);
    observer.OnStep(Step::OpeningStream);
    Checked(observer, "DIO_StreamOpen", device_.DIO_StreamOpen(index, kTrueFlag));
    streamOpen_ = true;
    // Bit 0 (the end of the transmission) an input, bit 8 (the capture is saved) an output.
    uint8_t outMask = 0x0A;
    uint8_t data[4] = {0, 0, 0, 0};
    uint8_t tristateMask = 0;
    Checked(observer, "DIO_ConfigureEx",
            device_.DIO_ConfigureEx(index, &outMask, data, &tristateMask));
}

double CaptureRun::SetClocksToZero(RunObserver& observer) {
    // The program asks for no rate of its own; the board says which input clock it uses.
    double readHz = 0.0;
    double writeHz = 0.0;
    Checked(observer, "DIO_StreamSetClocks",
            device_.DIO_StreamSetClocks(static_cast<uint32_t>(deviceIndex_), &readHz, &writeHz));
    return readHz;
}

CaptureRun::StartResult CaptureRun::StartThreads(RunObserver& observer) {
    try {
        observer.OnStep(Step::CreatingAllocator);
        allocator_ = std::make_unique<AllocatorThread>(*pool_, window_);
        allocator_->Resume();
        observer.OnStep(Step::CreatingCollector);
        collector_ =
            std::make_unique<CollectorThread>(*pool_, device_, deviceIndex_, *file_, window_);
        collector_->SaveToFile = true;
        sampleMark_ = SampleMark();
        collector_->KeepSamples(sampleMark_);
        if (trigger_) GateCollector();
        if (stream_ && split_) {
            SegmentSeries::Setup setup = *split_;
            DescribeSetUp(setup.base);
            if (Rearmed()) setup.base.trigger = Described();
            collector_->StreamInSegments(syncMs_, std::move(setup));
            if (Rearmed()) collector_->Rearm(Described(), inputClockHz_);
        } else if (stream_) {
            collector_->StreamToFile(syncMs_);
        }
        // A capture held in memory is written at the stop at the disk's pace; its summary, a
        // pass over the samples slower than that write, is left to its first inspect.
        if (!(stream_ && split_)) collector_->Summarize(summarize_ && stream_);
        collector_->Resume();
        observer.OnStep(Step::CreatingAcquisition);
        acquisition_ = std::make_unique<AcquisitionThread>(
            device_, deviceIndex_, *allocator_, *collector_, *pool_, window_,
            trigger_ && !Rearmed() ? AcquisitionThread::MostFrames : limits_.frameLimit);
        // With a trigger the collector ends the run: the limits count from the trigger's sample.
        if (!trigger_)
            acquisition_->EndAt(sampleLimit_.value_or(UINT64_MAX), TimeSamples(), TimeLimitTicks());
        acquisition_->SetInputClock(inputClockHz_);
        acquisition_->FeedNotesTo(collector_->NoteFeed());
        acquisition_->NoteGapsTo(collector_->Gaps());
    } catch (const std::system_error& error) {
        startFailure_ = error.code().message();
        return StartResult::ThreadRefused;
    } catch (const std::bad_alloc&) {
        return StartResult::OutOfMemory;
    }
    observer.OnStep(Step::WaitingForBuffers);
    if (!allocator_->WaitUntilStocked(limits_.buffersMs)) {
        return allocator_->OutOfMemory() ? StartResult::OutOfMemory : StartResult::BuffersTimedOut;
    }
    observer.OnStep(Step::BuffersReady);
    observer.OnStep(Step::ResumingAcquisition);
    startedAt_ = std::chrono::system_clock::now();
    startedSteady_ = std::chrono::steady_clock::now();
    collector_->StartedAt(startedAt_);
    try {
        acquisition_->Resume();
    } catch (const std::system_error& error) {
        startFailure_ = error.code().message();
        return StartResult::ThreadRefused;
    }
    observer.OnStep(Step::AcquisitionResumed);
    return StartResult::Started;
}

std::string CaptureRun::ResolveTrigger() {
    if (!trigger_) return {};
    for (std::optional<TriggerCondition>* condition : {&trigger_->start, &trigger_->stop}) {
        if (!*condition) continue;
        if (std::string problem = (*condition)->Resolve(inputClockHz_); !problem.empty())
            return problem;
    }
    preSamples_ = trigger_->preSamples.value_or(0);
    if (Rearmed() && timeLimitMs_ && inputClockHz_ <= 0.0) {
        return "with --rearm each event's --time is counted in samples at the board's clock, "
               "but the board's clock is external and its rate unknown: give --samples";
    }
    if (!trigger_->preMs) return {};
    if (inputClockHz_ <= 0.0) {
        return "the pre-trigger history is given as a time, but the board's clock is external "
               "and its rate unknown: give it in samples";
    }
    preSamples_ = static_cast<uint64_t>(
        std::llround(static_cast<double>(*trigger_->preMs) * inputClockHz_ / 1000.0));
    return {};
}

void CaptureRun::GateCollector() {
    CollectorThread::AfterTrigger after;
    after.samples = sampleMark_;
    after.limit =
        sampleLimit_ && *sampleLimit_ <= TimeSamples() ? RunLimit::Samples : RunLimit::Time;
    after.frames = limits_.frameLimit;
    collector_->GateBy(*trigger_, preSamples_, after);
}

bool CaptureRun::Triggered() const {
    const TriggerGate* gate = collector_ ? collector_->Gate() : nullptr;
    return gate == nullptr || gate->Triggered();
}

uint32_t CaptureRun::Events() const {
    const TriggerGate* gate = collector_ ? collector_->Gate() : nullptr;
    return gate != nullptr ? gate->Events() : 0;
}

std::optional<TriggerRecord> CaptureRun::TakeTriggered() {
    return collector_ ? collector_->TakeTriggered() : std::nullopt;
}

uint64_t CaptureRun::SamplesSeen() const {
    const TriggerGate* gate = collector_ ? collector_->Gate() : nullptr;
    return gate != nullptr ? gate->SamplesSeen() : 0;
}

uint64_t CaptureRun::SampleMark() const {
    return std::min(sampleLimit_.value_or(UINT64_MAX), TimeSamples());
}

uint64_t CaptureRun::TimeSamples() const {
    if (!timeLimitMs_ || inputClockHz_ <= 0.0) return UINT64_MAX;
    const double samples = std::round(static_cast<double>(*timeLimitMs_) * inputClockHz_ / 1000.0);
    return samples < 1.8e19 ? static_cast<uint64_t>(samples) : UINT64_MAX;
}

uint64_t CaptureRun::TimeLimitMsWithGrace() const {
    // A board that tells its clock ends the run at the time's samples, which a reader behind
    // the board's FIFO gets only a little later: the computer's clock ends it a second after
    // the time only when samples never came (failed reads, a board slower than it says).
    return *timeLimitMs_ + (TimeSamples() != UINT64_MAX ? 1000 : 0);
}

int64_t CaptureRun::TimeLimitTicks() const {
    if (!timeLimitMs_) return INT64_MAX;
    const uint64_t ms = TimeLimitMsWithGrace();
    const int64_t frequency = platform::QueryPerformanceFrequency();
    if (ms >= static_cast<uint64_t>(INT64_MAX / frequency)) return INT64_MAX;
    return static_cast<int64_t>(ms) * frequency / 1000;
}

uint64_t CaptureRun::SamplesKept() const {
    if (trigger_) return collector_ ? collector_->SamplesKept() : 0;
    return acquisition_ ? std::min(acquisition_->SamplesDelivered(), sampleMark_) : 0;
}

double CaptureRun::ElapsedSeconds() const {
    if (startedSteady_ == std::chrono::steady_clock::time_point{}) return 0.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - startedSteady_).count();
}

std::optional<CaptureRun::SinceTrigger> CaptureRun::SinceTriggered() const {
    if (!trigger_ || !collector_ || Rearmed()) return std::nullopt;
    const TriggerGate* gate = collector_->Gate();
    const std::optional<TriggerGate::Moment> moment =
        gate != nullptr ? gate->Trigger() : std::nullopt;
    const int64_t at = collector_->TriggeredAtTicks();
    if (!moment || at == 0) return std::nullopt;
    const int64_t ticks = platform::QueryPerformanceCounter() - at;
    const uint64_t kept = SamplesKept();
    SinceTrigger since;
    since.samples = kept - std::min(kept, moment->preKept);
    since.seconds = static_cast<double>(std::max<int64_t>(ticks, 0)) /
                    static_cast<double>(platform::QueryPerformanceFrequency());
    return since;
}

bool CaptureRun::TimeLimitPassed() const {
    if (!timeLimitMs_ || startedSteady_ == std::chrono::steady_clock::time_point{}) return false;
    // Each event's time is counted in samples by the collector; the run itself has none.
    if (Rearmed()) return false;
    if (trigger_) {
        // Counted from the trigger: a run still waiting for it has no time limit yet.
        const int64_t at = collector_ ? collector_->TriggeredAtTicks() : 0;
        const int64_t frequency = platform::QueryPerformanceFrequency();
        const uint64_t ms = std::max(TimeLimitMsWithGrace(), *timeLimitMs_ + TimeLimitBackstopMs);
        return at != 0 && (platform::QueryPerformanceCounter() - at) / (frequency / 1000) >=
                              static_cast<int64_t>(ms);
    }
    // The acquisition thread's own check comes first whenever it can run: at the time's
    // samples on a board with a clock (a second before the grace ends), a little before this
    // on one without.
    const uint64_t ms = std::max(TimeLimitMsWithGrace(), *timeLimitMs_ + TimeLimitBackstopMs);
    const auto limit = std::chrono::duration<double, std::milli>(static_cast<double>(ms));
    return std::chrono::steady_clock::now() - startedSteady_ >= limit;
}

void CaptureRun::Stop(RunObserver& observer) {
    // The capture spans the start to here: frames read from now on are not kept.
    stoppedAt_ = std::chrono::system_clock::now();
    stoppedSteady_ = std::chrono::steady_clock::now();
    acquisition_->StopBegun();
    observer.OnStep(Step::PreflushingCollector);
    observer.OnStep(Step::TerminatingCollector);
    collector_->Terminate();
    observer.OnStep(Step::StrobingCollector);
    collector_->Strobe(StrobeCount);
    observer.OnStep(Step::WaitingForCollector);
    FlushCollector(observer);
    observer.OnStep(Step::CollectorFlushed);
    StopAcquisition(observer);
    CloseStream(observer);
    StopAllocator(observer);
    StopCollector(observer);
}

void CaptureRun::FlushCollector(RunObserver& observer) {
    // The collector writes the file now. Only one that writes nothing for a long time is
    // given up on, so that a long file on a slow disk is never cut short.
    const int64_t stallTicks = platform::QueryPerformanceFrequency() * limits_.saveStallMs / 1000;
    size_t written = collector_->Written();
    int64_t lastProgress = platform::QueryPerformanceCounter();
    while (!collector_->WaitForEnd(1)) {
        observer.WhileWaiting();
        const int64_t now = platform::QueryPerformanceCounter();
        if (collector_->Written() != written) {
            written = collector_->Written();
            lastProgress = now;
        } else if (now - lastProgress > stallTicks) {
            observer.OnCollectorStalled(limits_.saveStallMs);
            return;
        }
    }
    // What the collector posted just before it ended (the last progress, a failed save)
    // belongs to this step.
    observer.WhileWaiting();
}

void CaptureRun::StopAcquisition(RunObserver& observer) {
    observer.OnStep(Step::StoppingAcquisition);
    observer.OnStep(Step::TerminatingAcquisition);
    observer.OnStep(Step::WaitingForAcquisition);
    if (EndWorker(*acquisition_, Worker::Acquisition, &observer)) {
        tally_.emplace(acquisition_->Tally());
    } else {
        NoteStalledRead();
    }
    observer.OnStep(Step::FreeingAcquisition);
    if (!stranded_) acquisition_.reset();
}

void CaptureRun::NoteStalledRead() {
    // The read in progress has not returned for all the stop's wait: the board stopped
    // delivering when it began.
    const int64_t frequency = std::max<int64_t>(platform::QueryPerformanceFrequency(), 1);
    const int64_t since = acquisition_->ReadStartedAt();
    const int64_t stalledTicks = since == 0 ? 0 : platform::QueryPerformanceCounter() - since;
    const auto stalled = std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::duration<double>(static_cast<double>(stalledTicks) /
                                      static_cast<double>(frequency)));
    stall_ = Stall{std::chrono::system_clock::now() - stalled, acquisition_->FramesDelivered()};
}

void CaptureRun::CloseStream(RunObserver& observer) {
    observer.OnStep(Step::StoppingClocks);
    SetClocksToZero(observer);
    observer.OnStep(Step::ClosingStream);
    Checked(observer, "DIO_StreamClose",
            device_.DIO_StreamClose(static_cast<uint32_t>(deviceIndex_)));
    streamOpen_ = false;
}

void CaptureRun::StopAllocator(RunObserver& observer) {
    observer.OnStep(Step::StoppingAllocator);
    if (EndWorker(*allocator_, Worker::Allocator, &observer) && !stranded_) allocator_.reset();
}

void CaptureRun::StopCollector(RunObserver& observer) {
    observer.OnStep(Step::StoppingCollector);
    if (!EndWorker(*collector_, Worker::Collector, &observer)) return;
    // Raised once the file was safely written; the board must have heard it.
    if (collector_->Result() == CollectorThread::SaveResult::Saved) {
        Checked(observer, "DIO_Write1", collector_->OutputBitResult());
    }
    // The collector is freed with the run, after its result has been read.
}

bool CaptureRun::EndWorker(platform::Thread& thread, Worker worker, RunObserver* observer) {
    thread.TellToEnd();
    if (!WaitForEnd(thread, limits_.threadEndMs)) {
        if (observer != nullptr) observer->OnLeftRunning(worker, limits_.threadEndMs);
        return false;
    }
    if (observer != nullptr) ReportEnd(*observer, worker, thread);
    return true;
}

void CaptureRun::EndAcquisition() {
    if (acquisition_) acquisition_->Terminate();
}

bool CaptureRun::AcquisitionEnded(uint32_t waitMs) {
    return !acquisition_ || acquisition_->WaitForEnd(waitMs);
}

bool CaptureRun::WaitForEnd(platform::Thread& thread, uint32_t limitMs) {
    if (thread.WaitForEnd(limitMs)) return true;
    stranded_ = true;
    return false;
}

void CaptureRun::ReportEnd(RunObserver& observer, Worker worker, const platform::Thread& thread) {
    const std::exception_ptr failure = thread.Failure();
    if (!failure) return;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        observer.OnWorkerFailed(worker, error.what());
    } catch (...) {
        observer.OnWorkerFailed(worker, "an unknown error");
    }
}

uint32_t CaptureRun::Checked(RunObserver& observer, const char* function, uint32_t code) {
    if (code != 0) observer.OnDeviceCallFailed(function, code);
    return code;
}

void CaptureRun::Abandon() {
    if (collector_) {
        // Everything it holds goes back unwritten, and it ends as soon as it sees that.
        collector_->SaveToFile = false;
        collector_->Terminate();
        collector_->Strobe(StrobeCount);
        EndWorker(*collector_, Worker::Collector, nullptr);
    }
    // The acquisition thread, never resumed, has nothing to wait for.
    if (acquisition_ && EndWorker(*acquisition_, Worker::Acquisition, nullptr) && !stranded_) {
        acquisition_.reset();
    }
    if (allocator_ && EndWorker(*allocator_, Worker::Allocator, nullptr) && !stranded_) {
        allocator_.reset();
    }
    // Once more: the collector may have waited on the acquisition thread's last hand-over.
    if (collector_) EndWorker(*collector_, Worker::Collector, nullptr);
    // Nothing is written for this run: a file that it made goes again. A run in segments has
    // emptied its first one at the start, and its closer may be closing it still: it is
    // closed with the run.
    if (!stranded_ && !split_) file_->Close();
}

CollectorThread::SaveResult CaptureRun::SaveResult() const {
    if (!collector_) return CollectorThread::SaveResult::NotSaved;
    const CollectorThread::SaveResult result = collector_->Result();
    // A collector that ended by an error never got to say how its save went.
    if (result == CollectorThread::SaveResult::Pending && collector_->Ended()) {
        return CollectorThread::SaveResult::NotSaved;
    }
    return result;
}

void CaptureRun::DescribeSetUp(RunRecord& r) const {
    r.samplesPerFrame = static_cast<uint32_t>(FramePoints);
    r.sampleClockHz = inputClockHz_;
    r.boardIndex = deviceIndex_;
    r.boardName = board_ ? board_->name : std::string();
    r.productId = board_ ? board_->pid : 0;
    r.streamed = stream_;
    r.sampleLimit = sampleLimit_;
    if (timeLimitMs_) r.timeLimitSeconds = static_cast<double>(*timeLimitMs_) / 1000.0;
}

RunRecord CaptureRun::Record() const {
    RunRecord r;
    DescribeSetUp(r);
    r.startedUtc = platform::UtcTimeText(startedAt_);
    r.stoppedUtc = platform::UtcTimeText(stoppedAt_);
    r.durationSeconds = std::chrono::duration<double>(stoppedSteady_ - startedSteady_).count();
    if (tally_) {
        r.framesRead = tally_->Delivered();
        r.framesFailed = tally_->FailedCount();
        r.failedFrames = tally_->FailedFrames();
        r.framesShort = tally_->ShortCount();
        r.shortFrames = tally_->ShortFrames();
        r.framesOddByteCount = tally_->OddByteCounts();
        r.overruns = tally_->Overruns();
        r.framesNotKept = tally_->NotKeptCount();
        r.framesFailedAfterStop = tally_->FailedAfterStopCount();
    }
    if (stall_) {
        // The acquisition thread still holds its tally; what it delivered is counted apart.
        r.framesRead = stall_->framesRead;
        r.stalledSinceUtc = platform::UtcTimeText(stall_->since);
    }
    if (collector_ && collector_->Ended()) {
        r.framesWritten = collector_->Written();
        r.bytesInFile = collector_->BytesWritten();
        r.samplesInFile = r.bytesInFile / 2;
        r.lastFrameCutTo = collector_->CutTo();
        r.checksumAlgorithm = Xxh3Checksum::AlgorithmName;
        r.checksum = collector_->Checksum().Hex();
        // A run in segments: each segment's sidecar has its own compressed figures.
        if (file_->Compressing() && !split_) {
            r.compressed = {file_->CompressedFigures().bytes, file_->CompressedFigures().checksum};
        }
        // Every frame read is either in the file or not kept: it came after the collector had
        // stopped, or after the file failed (a streamed file keeps what it took until then).
        // Counted from the file, since a frame handed on at the very moment the collector
        // stopped, or the file failed, looks kept to the acquisition thread.
        const CollectorThread::SaveResult result = collector_->Result();
        if ((result == CollectorThread::SaveResult::Saved ||
             result == CollectorThread::SaveResult::Failed) &&
            r.framesRead >= r.framesWritten) {
            r.framesNotKept = r.framesRead - r.framesWritten;
        }
    }
    if (Rearmed()) {
        DescribeEvents(r);
    } else if (trigger_) {
        DescribeTrigger(r);
    }
    if (r.durationSeconds > 0.0) {
        r.averageSamplesPerSecond = static_cast<double>(r.samplesInFile) / r.durationSeconds;
    }
    return r;
}

std::optional<SampleSummary> CaptureRun::TakeSummary() {
    if (!collector_ || !collector_->Ended() || !(summarize_ && stream_)) return std::nullopt;
    return collector_->TakeSummary();
}

TriggerRecord CaptureRun::Described() const {
    TriggerRecord t;
    if (trigger_->start) t.condition = trigger_->start->Text();
    if (trigger_->stop) t.stopCondition = trigger_->stop->Text();
    t.preTriggerAsked = preSamples_;
    return t;
}

void CaptureRun::DescribeEvents(RunRecord& r) const {
    TriggerRecord t = Described();
    const std::shared_ptr<SegmentSeries> series = Segments();
    const std::optional<SegmentEntry> first = series ? series->Entry(1) : std::nullopt;
    const TriggerGate* gate = collector_ ? collector_->Gate() : nullptr;
    // Before the first event every sample read was looked through and let go.
    t.samplesBefore = first && first->event ? first->event->streamFirstSample
                      : gate != nullptr     ? gate->SamplesSeen()
                                            : 0;
    // The gaps within the events, as the segments place them; the others lie between
    // events, where nothing was kept.
    const SegmentSeries::Gaps kept = series ? series->GapsKept() : SegmentSeries::Gaps{};
    t.framesFailedBefore = r.framesFailed - std::min(r.framesFailed, kept.count);
    r.framesFailed = kept.count;
    r.failedFrames = kept.listed;
    r.framesShort = 0;
    r.shortFrames.clear();
    const uint64_t letGo = gate != nullptr ? gate->FramesLetGo() : 0;
    r.framesNotKept -= std::min(r.framesNotKept, letGo);
    r.trigger = t;
}

std::optional<TriggerRecord> CaptureRun::TriggerSoFar() const {
    if (!trigger_) return std::nullopt;
    TriggerRecord t = Described();
    const TriggerGate* gate = collector_ ? collector_->Gate() : nullptr;
    const std::optional<TriggerGate::Moment> moment =
        gate != nullptr ? gate->Trigger() : std::nullopt;
    if (!moment) {
        // Nothing kept yet: every sample read was looked through and let go.
        t.samplesBefore = gate != nullptr ? gate->SamplesSeen() : 0;
        return t;
    }
    t.sampleInFile = moment->preKept;
    t.preTriggerKept = moment->preKept;
    t.samplesBefore = moment->streamSample - moment->preKept;
    if (!trigger_->start) {
        t.utc = platform::UtcTimeText(startedAt_);
    } else if (inputClockHz_ > 0.0) {
        // At the board's clock, counted from the start of the stream.
        const auto since = std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::duration<double>(static_cast<double>(moment->streamSample) /
                                          inputClockHz_));
        t.utc = platform::UtcTimeText(startedAt_ + since);
    } else {
        t.utc = platform::UtcTimeText(collector_->TriggeredAt());
    }
    return t;
}

void CaptureRun::DescribeTrigger(RunRecord& r) const {
    TriggerRecord t = *TriggerSoFar();
    const TriggerGate* gate = collector_ ? collector_->Gate() : nullptr;
    const std::optional<uint64_t> stop = gate != nullptr ? gate->StopInKept() : std::nullopt;
    if (stop && *stop < r.samplesInFile) t.stopSampleInFile = stop;
    // The frames' gaps lie at samples of the file; those before its first sample are not
    // the capture's, nor, once it ended by itself, those after its last: the run reads on
    // until its stop begins.
    const uint64_t end = collector_ && collector_->CaptureEnded() ? r.samplesInFile : UINT64_MAX;
    const auto inFile = [&t, end](std::vector<FrameNote>& notes, uint64_t& after) {
        const auto before = static_cast<uint64_t>(std::erase_if(
            notes, [&t](const FrameNote& note) { return note.atSample < t.samplesBefore; }));
        for (FrameNote& note : notes) note.atSample -= t.samplesBefore;
        after = static_cast<uint64_t>(
            std::erase_if(notes, [end](const FrameNote& note) { return note.atSample >= end; }));
        return before;
    };
    uint64_t failedAfter = 0;
    uint64_t shortAfter = 0;
    t.framesFailedBefore = inFile(r.failedFrames, failedAfter);
    r.framesFailed -= t.framesFailedBefore + failedAfter;
    r.framesFailedAfterStop += failedAfter;
    r.framesShort -= inFile(r.shortFrames, shortAfter) + shortAfter;
    const uint64_t letGo = collector_ ? collector_->FramesLetGo() : 0;
    r.framesNotKept -= std::min(r.framesNotKept, letGo);
    r.trigger = t;
}

uint32_t CaptureRun::FramesAttempted() const {
    return acquisition_ ? acquisition_->Attempted() : 0;
}

bool CaptureRun::EarlierThreadsRunning() {
    return RunLeftovers::AnyRunning();
}

void CaptureRun::Strand() {
    RunLeftovers::Keep({std::move(file_), std::move(pool_), std::move(allocator_),
                        std::move(collector_), std::move(acquisition_)});
}
