/*
 * Measures how fast a capture run takes in frames, against plainly filling as much memory on one
 * thread. MeasurePipeline is the parent: for each run it starts three children in turn, Record
 * turns their results into figures, and AddRows reports the medians. PipelineChild and
 * BulkFillChild do the work inside the children, so CPU time and peak memory are had per process.
 * They hand back only printed figures and an exit status, so the name "seconds" must match on both
 * sides.
 */
#include "PipelineBench.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BulkRegion.h"
#include "ChildFigures.h"
#include "CounterPattern.h"
#include "CountingTarget.h"
#include "Measurement.h"
#include "capture/CaptureRun.h"
#include "capture/Messages.h"
#include "device/SimulatedBoard.h"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;
// Two minutes, for the run's own limits and for both waits in PipelineChild. The waits follow one
// another, so a stuck run can take longer than one limit.
constexpr uint32_t kLimitMs = 120'000;
constexpr double kCapacityTarget = 0.3;
constexpr double kMemoryFactor = 1.02;
constexpr double kMemoryAllowance = 64.0 * (1 << 20);

double SecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

//! Waits until the collector holds every frame; the moment it saw the last, or nothing when
//! the collector did not get there in time.
std::optional<Clock::time_point> AwaitCollected(CaptureRun& run, uint32_t frames) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kLimitMs);
    while (run.FramesCollected() < frames) {
        if (Clock::now() > deadline) return std::nullopt;
        // The moment returned can be late by about one such sleep.
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return Clock::now();
}

//! The program's stop order: the collector (which writes the file), the acquisition thread,
//! the allocator, the collector for good.
//! Hears a run's steps without a word, and notes whether anything went wrong.
struct QuietObserver : RunObserver {
    // Only ever set, never cleared: one observer serves both Start and Stop, so trouble in either
    // spoils the run.
    bool trouble = false;
    void OnStep(Step) override {}
    void OnInputClock(double) override {}
    void WhileWaiting() override {}
    void OnLeftRunning(Worker, uint32_t) override { trouble = true; }
    void OnCollectorStalled(uint32_t) override { trouble = true; }
    void OnWorkerFailed(Worker, const std::string&) override { trouble = true; }
    void OnDeviceCallFailed(const std::string&, uint32_t) override { trouble = true; }
};

// An index stands for the same run in each vector, because Record appends to all of them or to
// none.
struct PairedFigures {
    std::vector<double> rate, boundRate, rateRatio, largeRate;
    std::vector<double> cpu, boundCpu;
    std::vector<double> rss, boundRss;
};

//! One run's three measurements: the pipeline, the bound, the bound with large pages.
struct Trio {
    Measurement subject, bound, large;
};

// Returns false after the first failure, with nothing appended. The fills are checked before the
// pipeline, so a failed fill is reported in place of a pipeline failure of the same run.
bool Record(const Trio& trio, uint32_t frames, PairedFigures& into, Report& report) {
    const Measurement& subject = trio.subject;
    const Measurement& bound = trio.bound;
    for (const Measurement* fill : {&trio.bound, &trio.large}) {
        if (!fill->Succeeded()) {
            report.Failed("bulk fill: " + fill->outcome.Describe());
            return false;
        }
    }
    if (!subject.Succeeded()) {
        report.Failed("pipeline: " + subject.outcome.Describe());
        return false;
    }
    const double samples = static_cast<double>(frames) * FramePoints;
    // A sample takes two bytes.
    const double bytes = samples * 2;
    into.rate.push_back(samples / subject.Figure("seconds"));
    into.boundRate.push_back(samples / bound.Figure("seconds"));
    // Both sides handle the same number of samples, so the ratio of rates comes down to bound time
    // over pipeline time: 0.5 s against 1.25 s gives 0.4.
    into.rateRatio.push_back(bound.Figure("seconds") / subject.Figure("seconds"));
    into.largeRate.push_back(samples / trio.large.Figure("seconds"));
    into.cpu.push_back(subject.outcome.cpuSeconds / frames);
    into.boundCpu.push_back(bound.outcome.cpuSeconds / frames);
    // Peak memory as a multiple of the captured bytes; what the process needs besides the samples
    // is in it too.
    into.rss.push_back(static_cast<double>(subject.outcome.peakRssBytes) / bytes);
    into.boundRss.push_back(static_cast<double>(bound.outcome.peakRssBytes) / bytes);
    return true;
}

void AddRows(const PairedFigures& f, double bytes, Report& report) {
    // The target is judged on the ratio of the two medians; the ratios of the single runs are only
    // listed in the note.
    const double rateRatio = Median(f.rate) / Median(f.boundRate);
    report.Add({"samples/s, first to last", FormatRate(Median(f.rate)),
                FormatRate(Median(f.boundRate)), FormatRatio(rateRatio), ">= 0.30 x bound",
                rateRatio >= kCapacityTarget});
    // Without a value for holds the row stays out of the tally, so this bound cannot change the
    // exit status.
    report.Add({"  same, large-page bound", FormatRate(Median(f.rate)),
                FormatRate(Median(f.largeRate)), FormatRatio(Median(f.rate) / Median(f.largeRate)),
                "-", std::nullopt});
    report.Add({"CPU time per frame", FormatSeconds(Median(f.cpu)),
                FormatSeconds(Median(f.boundCpu)), FormatRatio(Median(f.cpu) / Median(f.boundCpu)),
                "-", std::nullopt});
    report.Note("capacity ratio run by run: " + FormatList(f.rateRatio));
    const double rss = Median(f.rss);
    // The fixed allowance weighs less the larger the capture: for 1024 MiB the limit is 1.02 + 64
    // / 1024 = 1.0825.
    const double limit = kMemoryFactor + kMemoryAllowance / bytes;
    report.Add({"peak RSS / bytes captured", FormatRatio(rss), FormatRatio(Median(f.boundRss)),
                FormatRatio(rss / Median(f.boundRss)),
                "<= " + FormatRatio(limit) + " (1.02x+64MiB)", rss <= limit});
}

}  // namespace

void MeasurePipeline(const BenchOptions& options, Report& report) {
    const uint32_t frames = options.pipelineFrames;
    // The first factor is widened so that the product is worked out in 64 bits.
    const uint64_t bytes = uint64_t{frames} * FramePoints * 2;
    report.Section("1. Pipeline capacity: " + std::to_string(frames) + " frames (" +
                       FormatMiB(bytes) + "), unpaced simulated board",
                   "bound: the same bytes in one MAP_POPULATE region, zeroed and filled on one "
                   "thread;\n   the large-page bound does the same in a region of 2 MiB pages. "
                   "Timed from the first frame until the collector holds the last; "
                   "the file then goes to /dev/null, untimed.");
    PairedFigures figures;
    const std::vector<std::string> boundArgs{"bulk-fill", std::to_string(bytes), "small"};
    const std::vector<std::string> largeArgs{"bulk-fill", std::to_string(bytes), "large"};
    const std::vector<std::string> subjectArgs{"pipeline", "unpaced,end=never",
                                               std::to_string(frames)};
    for (int run = 0; run < options.runs; ++run) {
        // Alternate which goes first, so neither always meets the other's leftovers.
        Trio trio;
        if (run % 2 == 0) trio.bound = Measurement::Run(options, boundArgs);
        trio.subject = Measurement::Run(options, subjectArgs);
        if (run % 2 != 0) trio.bound = Measurement::Run(options, boundArgs);
        // Stays last in both orders; its rate feeds only a row without a target.
        trio.large = Measurement::Run(options, largeArgs);
        // A failed run ends the section before AddRows, so no medians are shown for fewer runs
        // than asked for.
        if (!Record(trio, frames, figures, report)) return;
    }
    AddRows(figures, static_cast<double>(bytes), report);
}

// Returns 0 only when the run started, was collected in time, stopped without trouble, was saved
// and sent the expected messages.
int PipelineChild(const std::string& settings, uint32_t frames) {
    SimulatedBoard board(SimulatedBoardSettings::Parse(settings));
    CountingTarget window(frames);
    const auto port = platform::MessagePort::Create(&window);
    bool stopped = false;
    // Kept outside the block below, as the run is destroyed at its end and these are read
    // afterwards.
    std::optional<Clock::time_point> collectedAt;
    {
        RunLimits limits;
        limits.buffersMs = limits.threadEndMs = limits.saveStallMs = kLimitMs;
        // The window was given the same count, so it waits for as many frames as the run is
        // limited to.
        limits.frameLimit = frames;
        CaptureRun run(board, 0, "/dev/null", port, limits);
        QuietObserver observer;
        if (run.Start(observer) != CaptureRun::StartResult::Started) {
            std::fprintf(stderr, "the run did not start\n");
            return 1;
        }
        // On a timeout collectedAt stays empty, but the run is still stopped below before the
        // failure is reported.
        if (window.WaitForFrameLimit(std::chrono::seconds(kLimitMs / 1000)))
            collectedAt = AwaitCollected(run, frames);
        run.Stop(observer);
        stopped = !observer.trouble;
        // Asked only after a stop without trouble; a troubled one is reported after the block.
        if (stopped && run.SaveResult() != CollectorThread::SaveResult::Saved) {
            std::fprintf(stderr, "the capture was not saved\n");
            return 1;
        }
    }
    // Detached after the run is gone, and before the counts are read and the window leaves scope.
    port->Detach();
    if (!collectedAt || !stopped) {
        std::fprintf(stderr, "the run did not complete (frames done %llu)\n",
                     static_cast<unsigned long long>(window.Count(UM_FRAMEDONE)));
        return 1;
    }
    // The later of the two moments ends the span: with the collector at 2.10 s and the window at
    // 2.13 s, 2.13 s counts.
    const Clock::time_point end = std::max(*collectedAt, window.LastFrameAt());
    PrintFigure("seconds", SecondsBetween(window.FirstFrameAt(), end));
    PrintFigure("frames_done", static_cast<double>(window.Count(UM_FRAMEDONE)));
    PrintFigure("save_progress", static_cast<double>(window.Count(UM_SAVEPROGRESS)));
    PrintFigure("frame_errors", static_cast<double>(window.Count(UM_FRAMEERROR)));
    // For 100 frames this asks for 100 done messages, 101 progress messages and no error. The
    // figures are printed by then, so the exit status alone tells the parent of a mismatch.
    const bool complete = window.Count(UM_FRAMEDONE) == frames &&
                          window.Count(UM_SAVEPROGRESS) == uint64_t{frames} + 1 &&
                          window.Count(UM_FRAMEERROR) == 0;
    if (!complete) std::fprintf(stderr, "messages do not add up to one run of %u frames\n", frames);
    return complete ? 0 : 1;
}

int BulkFillChild(uint64_t bytes, BulkRegion::Pages pages) {
    // Taken before the region is made, so mapping and populating its pages count; its destruction
    // comes after the figure is printed.
    const Clock::time_point start = Clock::now();
    const BulkRegion region(bytes, pages);
    std::memset(region.Data(), 0, bytes);
    // Keep the zeroing: the fill below must not let the compiler drop it.
    asm volatile("" : : "r"(region.Data()) : "memory");
    FillCounter(region.Samples(), 0, bytes / 2);
    // Does the same for the fill, since nothing here reads the samples afterwards.
    asm volatile("" : : "r"(region.Data()) : "memory");
    PrintFigure("seconds", SecondsBetween(start, Clock::now()));
    return 0;
}

}  // namespace bench
