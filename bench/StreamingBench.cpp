#include "StreamingBench.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ChildFigures.h"
#include "ChildProcess.h"
#include "CounterPattern.h"
#include "FrameWrites.h"
#include "Measurement.h"
#include "RawWrites.h"
#include "ScopedPath.h"

namespace bench {

namespace {

constexpr double kRawWriteShareTarget = 0.5;
constexpr double kFrameWriteShareTarget = 0.5;
constexpr double kPacedCpuTarget = 0.03;
//! The paced board's sample clock, its default.
constexpr uint64_t kPacedClockHz = 8'000'000;
constexpr double kPeakRssLimit = 64.0 * (1 << 20);
//! Room left on the work disk beyond the largest file: the disk is shared.
constexpr uint64_t kSpareBytes = uint64_t{1} << 30;
//! A run stops at the first completion poll after the end of transmission, with the frames
//! collected by then; the last few frames before the end may still be in flight.
constexpr uint64_t kFramesInFlight = 16;
constexpr uint64_t kFrameSamples = 8192;
//! digirec's exit status for a capture saved with frames lost.
constexpr int kSavedWithLosses = 3;
//! The raw writes' piece: 2^19 samples, a whole number of the counter's 65536-sample cycles,
//! so one buffer holds the bytes of every piece of the file.
constexpr size_t kRawPiece = size_t{1} << 20;

using Clock = std::chrono::steady_clock;

//! The paced board's frame period: 8192 samples at 8 MHz.
constexpr std::chrono::nanoseconds kFramePeriod{1'024'000};
//! The paced parts' length, each.
constexpr int kPacedPartSeconds = 5;

//! The sides of the unpaced comparison, in the order of the first repetition; each later
//! repetition starts one further on, so that no side always comes first or last. The streamed
//! run without its sidecar shows what the sidecar's own flush costs: writing it durably makes
//! the file system put the capture's data on the disk first.
enum class Side { Streamed, InMemory, RawWrite, StreamedWithoutSidecar, FrameWrite };
constexpr Side kSides[] = {Side::Streamed, Side::InMemory, Side::RawWrite,
                           Side::StreamedWithoutSidecar};
//! The sides of the comparison with the memory's speed, each measured on a warm page cache
//! (WarmPageCache) rather than after a pause: the bound is one thread filling frames and
//! writing them while they are still in the processor's cache, and the runs end at a sample
//! count, the file holding exactly that many. Taken in a changing order as well.
constexpr Side kWarmSides[] = {Side::FrameWrite, Side::Streamed, Side::InMemory};

//! Memory a process gives back is handed on to this virtual machine's host a couple of seconds
//! later, and taking it again then costs far more than taking it back at once (about 2 ns a
//! byte). Every side writes a gigabyte of page cache: one that followed the in-memory run,
//! which leaves a gigabyte freed behind, came out several times faster than one that did not.
//! So each measurement starts after such a pause, and all meet memory in the same state.
void LetFreedMemoryGoBackToTheHost() {
    std::this_thread::sleep_for(std::chrono::seconds(5));
}

std::string Percent(double fraction) {
    return FormatRatio(fraction * 100) + " %";
}

ChildProcess::Options HeadlessChild(const BenchOptions& options) {
    ChildProcess::Options childOptions;
    // A machine with no display at all: nothing may lead the program to one.
    childOptions.unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    childOptions.scratchDir = options.workDir;
    return childOptions;
}

//! One headless run of the program on the simulated board (source: its --simulate and any
//! further options); the capture goes to path, written as it arrives unless side is
//! Side::InMemory, with its sidecar unless told otherwise.
ChildOutcome RunDigirec(const BenchOptions& options, Side side,
                        const std::vector<std::string>& source, const std::string& path,
                        std::chrono::seconds limit = ChildProcess::Options{}.limit) {
    std::vector<std::string> argv{options.digirec, "--headless"};
    if (side != Side::InMemory) argv.emplace_back("--stream");
    if (side == Side::StreamedWithoutSidecar) argv.emplace_back("--no-sidecar");
    argv.insert(argv.end(), source.begin(), source.end());
    argv.push_back(path);
    ChildProcess::Options childOptions = HeadlessChild(options);
    childOptions.limit = limit;
    return ChildProcess::Run(argv, childOptions);
}

//! Why the program cannot be measured at all; nothing when it can.
std::optional<std::string> Unavailable(const BenchOptions& options) {
    struct stat info {};
    if (options.digirec.empty() || ::stat(options.digirec.c_str(), &info) != 0)
        return "digirec is not built (DIGIREC_GUI=OFF?)";
    return std::nullopt;
}

//! Whether the program is there and the work disk has room for a capture of samples samples;
//! the reason it cannot run is reported (as skipped) when not.
bool CanRun(const BenchOptions& options, uint64_t samples, Report& report) {
    if (const auto reason = Unavailable(options)) {
        report.Skipped(*reason);
        return false;
    }
    const uint64_t free = FreeBytes(options.workDir);
    report.Note("free on the work disk: " + FormatMiB(free));
    // An in-memory run may write a few frames past the end, hence the spare room as well.
    if (free < samples * 2 + kSpareBytes) {
        report.Skipped("not enough free disk space for " + FormatMiB(samples * 2) + " plus 1 GiB");
        return false;
    }
    return true;
}

//! Checks a finished run (untimed): exit status 0, a capture that reaches the end of
//! transmission at endSamples (give or take the frames in flight), and `digirec verify
//! --counter` content with the capture and its sidecar; a run told to write none has none, and
//! its counter is checked here. Then removes both and lets the file system settle. The samples
//! in the capture, or nothing (reported) when a check failed. With lossesAllowed, a run saved
//! with losses (exit status 3: a busy machine made the board overrun) passes too, and its
//! capture may fall short of endSamples by what was lost; its gaps are still checked.
std::optional<uint64_t> CheckAndRemove(const BenchOptions& options, const ChildOutcome& outcome,
                                       const ScopedPath& capture, const ScopedPath& sidecar,
                                       bool withSidecar, uint64_t endSamples, Report& report,
                                       bool lossesAllowed = false) {
    struct RemoveOnExit {
        const BenchOptions& options;
        const ScopedPath& capture;
        const ScopedPath& sidecar;
        ~RemoveOnExit() {
            capture.Remove();
            sidecar.Remove();
            SettleFolder(options.workDir);
        }
    } removeOnExit{options, capture, sidecar};
    const bool savedWithLosses = lossesAllowed && outcome.exitCode == kSavedWithLosses;
    if (!outcome.Succeeded() && !savedWithLosses) {
        report.Failed("digirec: " + outcome.Describe());
        return std::nullopt;
    }
    const uint64_t samples = FileSize(capture.Path()) / 2;
    const uint64_t minimumSamples =
        savedWithLosses ? 0 : endSamples - std::min(endSamples, kFramesInFlight * kFrameSamples);
    if (samples < minimumSamples) {
        report.Failed("the capture holds " + std::to_string(samples) + " samples, fewer than " +
                      std::to_string(minimumSamples));
        return std::nullopt;
    }
    if (!withSidecar) {
        if (::access(sidecar.Path().c_str(), F_OK) == 0) {
            report.Failed("a sidecar was written despite --no-sidecar");
            return std::nullopt;
        }
        if (FirstCounterBreak(capture.Path()) == -1) return samples;
        report.Failed("the capture breaks the board's counter");
        return std::nullopt;
    }
    const ChildOutcome verify = ChildProcess::Run(
        {options.digirec, "verify", "--counter", capture.Path()}, HeadlessChild(options));
    if (!verify.Succeeded()) {
        report.Failed("digirec verify --counter: " + verify.Describe() + "\n" + verify.out);
        return std::nullopt;
    }
    return samples;
}

struct StreamingFigures {
    std::vector<double> streamed, inMemory, rawWrite;  //!< Samples per second
    std::vector<double> withoutSidecar;                //!< Samples per second
    std::vector<double> streamedRss, inMemoryRss;      //!< Peak resident bytes
    std::vector<double> pacedLoad, pacedRss;           //!< CPU / wall; peak resident bytes
    std::vector<double> wakeupLoad, writeLoad;         //!< The paced parts alone, CPU / wall
    //! On a warm page cache, samples per second: the bound and the two runs.
    std::vector<double> frameWrite, warmStreamed, warmInMemory;
};

//! Ratios of two lists, element by element.
std::vector<double> Ratios(const std::vector<double>& over, const std::vector<double>& under) {
    std::vector<double> ratios;
    for (size_t k = 0; k < over.size() && k < under.size(); ++k)
        ratios.push_back(over[k] / under[k]);
    return ratios;
}

std::vector<double> Scaled(const std::vector<double>& values, double factor) {
    std::vector<double> scaled;
    for (const double value : values) scaled.push_back(value * factor);
    return scaled;
}

//! The rate (samples per second) of a writing child (piece-write, frame-write) writing
//! samples samples to a scratch file of the work folder; nothing when it failed (reported as
//! what failed).
std::optional<double> WriteRate(const BenchOptions& options, const std::string& child,
                                const std::string& what, uint64_t samples, Report& report) {
    const ScopedPath file(options.workDir + "/" + child + ".cap");
    const Measurement writes =
        Measurement::Run(options, {child, file.Path(), std::to_string(samples * 2)});
    if (!writes.Succeeded()) {
        report.Failed(what + ": " + writes.outcome.Describe());
        return std::nullopt;
    }
    return static_cast<double>(samples) / writes.Figure("seconds");
}

struct RunFigures {
    double rate;  //!< Samples in the file per second of the whole run
    double rss;   //!< Peak resident bytes
};

//! One run of the program (see RunDigirec()) that should capture samples samples, checked and
//! removed (see CheckAndRemove()); nothing when it failed (reported).
std::optional<RunFigures> MeasureRun(const BenchOptions& options, Side side,
                                     const std::vector<std::string>& source, uint64_t samples,
                                     Report& report) {
    const ScopedPath capture(options.workDir +
                             (side == Side::InMemory ? "/in-memory.cap" : "/streamed.cap"));
    const ScopedPath sidecar(capture.Path() + ".json");
    const ChildOutcome outcome = RunDigirec(options, side, source, capture.Path());
    const auto captured = CheckAndRemove(options, outcome, capture, sidecar,
                                         side != Side::StreamedWithoutSidecar, samples, report);
    if (!captured) return std::nullopt;
    return RunFigures{static_cast<double>(*captured) / outcome.wallSeconds,
                      static_cast<double>(outcome.peakRssBytes)};
}

//! One side of the unpaced comparison: its rate into figures, its peak memory for the runs.
//! False when it failed (reported).
bool MeasureSide(Side side, const BenchOptions& options, uint64_t samples,
                 StreamingFigures& figures, Report& report) {
    LetFreedMemoryGoBackToTheHost();
    if (side == Side::RawWrite) {
        const auto rate = WriteRate(options, "piece-write", "raw writes", samples, report);
        if (rate) figures.rawWrite.push_back(*rate);
        return rate.has_value();
    }
    const auto run = MeasureRun(
        options, side, {"--simulate", "unpaced,end=" + std::to_string(samples)}, samples, report);
    if (!run) return false;
    if (side == Side::Streamed) {
        figures.streamed.push_back(run->rate);
        figures.streamedRss.push_back(run->rss);
    } else if (side == Side::InMemory) {
        figures.inMemory.push_back(run->rate);
        figures.inMemoryRss.push_back(run->rss);
    } else {
        figures.withoutSidecar.push_back(run->rate);
    }
    return true;
}

//! One side of the comparison with the memory's speed, right after warming the page cache
//! with as many bytes as the run writes; its rate into figures. False when it failed
//! (reported).
bool MeasureWarmSide(Side side, const BenchOptions& options, StreamingFigures& figures,
                     Report& report) {
    const uint64_t samples = options.streamSamples;
    WarmPageCache(options.workDir, samples * 2);
    if (side == Side::FrameWrite) {
        const auto rate = WriteRate(options, "frame-write", "frame writes", samples, report);
        if (rate) figures.frameWrite.push_back(*rate);
        return rate.has_value();
    }
    const auto run = MeasureRun(
        options, side, {"--simulate", "unpaced,end=never", "--samples", std::to_string(samples)},
        samples, report);
    if (!run) return false;
    (side == Side::InMemory ? figures.warmInMemory : figures.warmStreamed).push_back(run->rate);
    return true;
}

//! One streamed run at the board's own pace, after a pause; false when it failed (reported).
bool MeasurePaced(const BenchOptions& options, StreamingFigures& figures, Report& report) {
    const uint64_t samples = options.pacedSamples;
    LetFreedMemoryGoBackToTheHost();
    const ScopedPath capture(options.workDir + "/streamed-paced.cap");
    const ScopedPath sidecar(capture.Path() + ".json");
    const ChildOutcome outcome = RunDigirec(
        options, Side::Streamed, {"--simulate", "end=" + std::to_string(samples)}, capture.Path());
    if (!CheckAndRemove(options, outcome, capture, sidecar, true, samples, report)) return false;
    figures.pacedLoad.push_back(outcome.cpuSeconds / outcome.wallSeconds);
    figures.pacedRss.push_back(static_cast<double>(outcome.peakRssBytes));
    LetFreedMemoryGoBackToTheHost();
    const ScopedPath file(options.workDir + "/streamed-paced-parts.cap");
    const Measurement parts =
        Measurement::Run(options, {"paced-parts", file.Path(), std::to_string(kPacedPartSeconds)});
    if (!parts.Succeeded()) {
        report.Failed("paced parts: " + parts.outcome.Describe());
        return false;
    }
    figures.wakeupLoad.push_back(parts.Figure("wakeups"));
    figures.writeLoad.push_back(parts.Figure("writes"));
    return true;
}

void AddWarmRows(const StreamingFigures& f, Report& report) {
    const double bound = Median(f.frameWrite);
    const double streamed = Median(f.warmStreamed);
    const double share = streamed / bound;
    report.Add({"warm: streamed run, samples/s", FormatRate(streamed), FormatRate(bound),
                FormatRatio(share), ">= 0.50 x frame writes", share >= kFrameWriteShareTarget});
    report.Note("  streamed / frame writes run by run: " +
                FormatList(Ratios(f.warmStreamed, f.frameWrite)));
    const double inMemory = Median(f.warmInMemory);
    report.Add({"warm: in-memory run", FormatRate(inMemory), FormatRate(bound),
                FormatRatio(inMemory / bound), "-", std::nullopt});
    report.Note("  in memory / frame writes run by run: " +
                FormatList(Ratios(f.warmInMemory, f.frameWrite)));
    report.Note("  GS/s run by run: streamed " + FormatList(Scaled(f.warmStreamed, 1e-9)) +
                "; in memory " + FormatList(Scaled(f.warmInMemory, 1e-9)) +
                ";\n     frame writes " + FormatList(Scaled(f.frameWrite, 1e-9)));
}

void AddRows(const StreamingFigures& f, Report& report) {
    const double streamed = Median(f.streamed);
    const double raw = Median(f.rawWrite);
    const double rawShare = streamed / raw;
    report.Add({"streamed run, samples/s", FormatRate(streamed), FormatRate(raw),
                FormatRatio(rawShare), ">= 0.50 x raw writes", rawShare >= kRawWriteShareTarget});
    report.Note("  streamed / raw writes run by run: " +
                FormatList(Ratios(f.streamed, f.rawWrite)));
    const double withoutSidecar = Median(f.withoutSidecar);
    report.Add({"  without its sidecar", FormatRate(withoutSidecar), FormatRate(raw),
                FormatRatio(withoutSidecar / raw), "-", std::nullopt});
    const double memoryShare = streamed / Median(f.inMemory);
    report.Add({"streamed / in-memory run", FormatRate(streamed), FormatRate(Median(f.inMemory)),
                FormatRatio(memoryShare), "> 1 (faster)", memoryShare > 1});
    report.Note("  streamed / in-memory run by run: " + FormatList(Ratios(f.streamed, f.inMemory)));
    report.Note("  GS/s run by run: streamed " + FormatList(Scaled(f.streamed, 1e-9)) +
                "; without sidecar " + FormatList(Scaled(f.withoutSidecar, 1e-9)) +
                ";\n     in memory " + FormatList(Scaled(f.inMemory, 1e-9)) + "; raw writes " +
                FormatList(Scaled(f.rawWrite, 1e-9)));
    const double rss = Median(f.streamedRss);
    report.Add({"streamed run, peak RSS", FormatMiB(static_cast<uint64_t>(rss)),
                FormatMiB(static_cast<uint64_t>(kPeakRssLimit)), FormatRatio(rss / kPeakRssLimit),
                "< 64 MiB", rss < kPeakRssLimit});
    report.Add({"in-memory run, peak RSS", FormatMiB(static_cast<uint64_t>(Median(f.inMemoryRss))),
                "-", "-", "-", std::nullopt});
    const double load = Median(f.pacedLoad);
    report.Add({"paced 8 MHz, CPU / wall", Percent(load), Percent(kPacedCpuTarget),
                FormatRatio(load / kPacedCpuTarget), "< 3 % of one core", load < kPacedCpuTarget});
    report.Note("  CPU / wall run by run (%): " + FormatList(Scaled(f.pacedLoad, 100)));
    report.Add({"  a wake-up per frame alone", Percent(Median(f.wakeupLoad)), "-", "-", "-",
                std::nullopt});
    report.Add(
        {"  16 MB/s of writes alone", Percent(Median(f.writeLoad)), "-", "-", "-", std::nullopt});
    report.Add({"paced 8 MHz, peak RSS", FormatMiB(static_cast<uint64_t>(Median(f.pacedRss))), "-",
                "-", "-", std::nullopt});
}

}  // namespace

int PieceWriteChild(const std::string& path, uint64_t bytes) {
    return MeasuringChild(path, [&] {
        std::vector<uint16_t> piece(kRawPiece / 2);
        FillCounter(piece.data(), 0, piece.size());
        const auto* data = reinterpret_cast<const char*>(piece.data());
        const Clock::time_point start = Clock::now();
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        bool written = fd >= 0;
        for (uint64_t offset = 0; written && offset < bytes; offset += kRawPiece)
            written = WriteAll(fd, data, std::min<uint64_t>(kRawPiece, bytes - offset));
        if (fd >= 0 && ::close(fd) != 0) written = false;
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!written)
            throw std::runtime_error(std::string("raw write failed: ") + std::strerror(errno));
        const uint64_t size = FileSize(path);
        ::unlink(path.c_str());
        SettleFolder(path.substr(0, path.find_last_of('/') + 1) + ".");
        if (size != bytes)
            throw std::runtime_error("the file has " + std::to_string(size) + " bytes, not " +
                                     std::to_string(bytes));
        PrintFigure("seconds", seconds);
    });
}

int PacedPartsChild(const std::string& path, int seconds) {
    const auto cpuSeconds = [] {
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    // Sleeps until each period's end, as a reader of the paced board waits for its frame, and
    // does the work of that period (if any); CPU time / wall time of the whole.
    const auto paced = [&](std::chrono::nanoseconds period, const auto& work) {
        const double cpuStart = cpuSeconds();
        const Clock::time_point start = Clock::now();
        const auto end = start + std::chrono::seconds(seconds);
        for (Clock::time_point due = start + period; due <= end; due += period) {
            std::this_thread::sleep_until(due);
            work();
        }
        return (cpuSeconds() - cpuStart) /
               std::chrono::duration<double>(Clock::now() - start).count();
    };
    return MeasuringChild(path, [&] {
        PrintFigure("wakeups", paced(kFramePeriod, [] {}));
        std::vector<uint16_t> piece(kRawPiece / 2);
        FillCounter(piece.data(), 0, piece.size());
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) throw std::runtime_error(std::string("open: ") + std::strerror(errno));
        bool written = true;
        const double writes = paced(kFramePeriod * (kRawPiece / 2 / kFrameSamples), [&] {
            if (written)
                written = WriteAll(fd, reinterpret_cast<const char*>(piece.data()), kRawPiece);
        });
        if (::close(fd) != 0) written = false;
        ::unlink(path.c_str());
        if (!written) throw std::runtime_error(std::string("write: ") + std::strerror(errno));
        PrintFigure("writes", writes);
    });
}

void MeasureStreaming(const BenchOptions& options, Report& report) {
    const uint64_t samples = options.streamSamples;
    report.Section(
        "5. Streaming: digirec --headless --stream --simulate unpaced,end=" +
            std::to_string(samples),
        "launch to exit, no DISPLAY, with its sidecar as a user's run has it (XXH3-64 of "
        "every byte,\n"
        "   the sidecar made durable); beside it, in turn, in a changing order and each after a "
        "5 s\n"
        "   pause: the same run without its sidecar (--no-sidecar), the run held in memory (no\n"
        "   --stream, with its sidecar), and raw 1 MiB write() calls of the same bytes, all "
        "from one\n"
        "   1 MiB buffer as a streaming writer's few buffers (open to close, no fsync).\n"
        "   Rates: samples in the file / wall time. Then, also after a pause, the paced run\n"
        "   --stream --simulate end=" +
            std::to_string(options.pacedSamples) +
            " (8 MHz): CPU time of the whole process / its wall time,\n"
            "   and two of its parts done alone by a small program: sleeping until each frame "
            "is due,\n"
            "   and writing 1 MiB every 64 frames (both after a pause as well).\n"
            "   Warm: the memory's speed, each side right after writing and removing as many "
            "bytes\n"
            "   (no pause, so the page cache takes back memory it has just freed): one thread "
            "filling\n"
            "   the counter into 16 KiB frames from 64 reused buffers and writing them in 1 MiB\n"
            "   writev() calls (open to close), beside --stream and the in-memory run with\n"
            "   --simulate unpaced,end=never --samples " +
            std::to_string(samples) +
            " (launch to exit, with the sidecar).\n"
            "   Each capture is checked (digirec verify --counter, untimed) and removed.");
    if (!CanRun(options, samples, report)) return;
    StreamingFigures figures;
    constexpr int kSideCount = static_cast<int>(std::size(kSides));
    constexpr int kWarmSideCount = static_cast<int>(std::size(kWarmSides));
    for (int run = 0; run < options.runs; ++run) {
        for (int step = 0; step < kSideCount; ++step) {
            if (!MeasureSide(kSides[(run + step) % kSideCount], options, samples, figures, report))
                return;
        }
        for (int step = 0; step < kWarmSideCount; ++step) {
            if (!MeasureWarmSide(kWarmSides[(run + step) % kWarmSideCount], options, figures,
                                 report))
                return;
        }
        if (!MeasurePaced(options, figures, report)) return;
    }
    AddRows(figures, report);
    AddWarmRows(figures, report);
}

void MeasureSoak(const BenchOptions& options, Report& report) {
    const uint64_t samples = options.soakSeconds * kPacedClockHz;
    report.Section(
        "6. Soak: digirec --headless --stream --simulate end=" + std::to_string(samples) +
            " (8 MHz, " + std::to_string(options.soakSeconds) + " s)",
        "one run after a 5 s pause, launch to exit, with its sidecar; CPU time of the "
        "whole process (all\n   threads), user and system, over its wall time; its "
        "peak resident memory. The capture is\n   checked (digirec verify --counter, "
        "untimed) and removed.");
    if (!CanRun(options, samples, report)) return;
    LetFreedMemoryGoBackToTheHost();
    const ScopedPath capture(options.workDir + "/soak.cap");
    const ScopedPath sidecar(capture.Path() + ".json");
    // The run ends at the board's end of transmission; it is given twice its length and more
    // before it counts as hung.
    const auto limit = std::chrono::seconds(2 * options.soakSeconds + 300);
    const ChildOutcome outcome =
        RunDigirec(options, Side::Streamed, {"--simulate", "end=" + std::to_string(samples)},
                   capture.Path(), limit);
    if (!CheckAndRemove(options, outcome, capture, sidecar, true, samples, report, true)) return;
    const double wall = outcome.wallSeconds;
    const double load = outcome.cpuSeconds / wall;
    report.Add({"CPU / wall", Percent(load), Percent(kPacedCpuTarget),
                FormatRatio(load / kPacedCpuTarget), "<= 3 % of one core",
                load <= kPacedCpuTarget});
    report.Add({"  user", Percent(outcome.userSeconds / wall), "-", "-", "-", std::nullopt});
    report.Add({"  system", Percent(outcome.systemSeconds / wall), "-", "-", "-", std::nullopt});
    const auto rss = static_cast<double>(outcome.peakRssBytes);
    report.Add({"peak RSS", FormatMiB(outcome.peakRssBytes),
                FormatMiB(static_cast<uint64_t>(kPeakRssLimit)), FormatRatio(rss / kPeakRssLimit),
                "< 64 MiB", rss < kPeakRssLimit});
    report.Add({"wall time", FormatSeconds(wall), "-", "-", "-", std::nullopt});
    const bool lost = outcome.exitCode == kSavedWithLosses;
    report.Add({"frames lost", lost ? "some" : "none", "-", "-", "none", !lost});
    // The program's summary says how many, and why.
    const size_t said = outcome.err.find("frames lost");
    if (said != std::string::npos)
        report.Note(outcome.err.substr(said, outcome.err.find('\n', said) - said));
    report.Note("CPU seconds: user " + FormatRatio(outcome.userSeconds) + ", system " +
                FormatRatio(outcome.systemSeconds));
}

}  // namespace bench
