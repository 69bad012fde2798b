#include "WholeRunBench.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "ChildProcess.h"
#include "CounterPattern.h"
#include "Measurement.h"
#include "ScopedPath.h"

namespace bench {

namespace {

constexpr double kMemoryFactor = 1.02;
constexpr double kMemoryAllowance = 64.0 * (1 << 20);
constexpr double kPacedCpuTarget = 0.05;
//! A run stops at the first completion poll after the end of transmission, with the frames
//! collected by then; the last few frames before the end may still be in flight.
constexpr uint64_t kFramesInFlight = 16;
constexpr uint64_t kFrameSamples = 8192;

//! Memory a process gives back is handed on to this virtual machine's host a couple of seconds
//! later, and taking it again then costs far more than taking it back at once. The paced run
//! takes its memory over ten seconds, so most of it is of that kind; each measurement of that
//! run and of its parts starts after such a pause, so that none of them meets memory that the
//! one before has just left behind.
void LetFreedMemoryGoBackToTheHost() {
    std::this_thread::sleep_for(std::chrono::seconds(5));
}

std::string Percent(double fraction) {
    return FormatRatio(fraction * 100) + " %";
}

//! One headless run of the program on the simulated board; the capture goes to path.
ChildOutcome RunDigirec(const BenchOptions& options, const std::string& simulate,
                        const std::string& path) {
    ChildProcess::Options childOptions;
    // A machine with no display at all: nothing may lead Qt to one.
    childOptions.unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    childOptions.scratchDir = options.workDir;
    ChildOutcome outcome = ChildProcess::Run(
        {options.digirec, "--headless", "--simulate", simulate, path}, childOptions);
    // The run's sidecar is part of what a user's run costs, and is not kept either.
    ::unlink((path + ".json").c_str());
    return outcome;
}

//! Why the program cannot be measured at all; nothing when it can.
std::optional<std::string> Unavailable(const BenchOptions& options) {
    struct stat info {};
    if (options.digirec.empty() || ::stat(options.digirec.c_str(), &info) != 0)
        return "digirec is not built (DIGIREC_GUI=OFF?)";
    return std::nullopt;
}

bool HeadlessMissing(const ChildOutcome& outcome) {
    return outcome.exitCode == 2 && outcome.err.find("not available") != std::string::npos;
}

uint64_t FileSize(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

//! Checks a finished run: exit status 0 and a capture that reaches the end of transmission at
//! endSamples (give or take the frames in flight) and is the board's counter throughout.
//! The capture's size in bytes, or nothing (reported) when not.
std::optional<uint64_t> CheckCapture(const ChildOutcome& outcome, const std::string& path,
                                     uint64_t endSamples, Report& report) {
    const uint64_t minimumSamples =
        endSamples - std::min(endSamples, kFramesInFlight * kFrameSamples);
    if (HeadlessMissing(outcome)) {
        report.Skipped("--headless not available");
        return std::nullopt;
    }
    if (!outcome.Succeeded()) {
        report.Failed("digirec: " + outcome.Describe());
        return std::nullopt;
    }
    const uint64_t bytes = FileSize(path);
    if (bytes < 2 * minimumSamples) {
        report.Failed("the capture holds " + std::to_string(bytes / 2) + " samples, fewer than " +
                      std::to_string(minimumSamples));
        return std::nullopt;
    }
    if (const int64_t broken = FirstCounterBreak(path); broken != -1) {
        report.Failed(broken < 0
                          ? "the capture cannot be read"
                          : "the capture breaks the counter at sample " + std::to_string(broken));
        return std::nullopt;
    }
    return bytes;
}

struct WholeRunFigures {
    std::vector<double> wall, boundSeconds, rate, boundRate, rss, captured;
};

//! The bound of a whole run: taking and filling the bytes in bulk, then writing them raw.
std::optional<double> BoundSeconds(const BenchOptions& options, uint64_t bytes,
                                   const std::string& path, Report& report) {
    const Measurement fill =
        Measurement::Run(options, {"bulk-fill", std::to_string(bytes), "large"});
    const Measurement write = Measurement::Run(options, {"raw-write", path, std::to_string(bytes)});
    if (!fill.Succeeded() || !write.Succeeded()) {
        report.Failed("bound: " + (fill.Succeeded() ? write : fill).outcome.Describe());
        return std::nullopt;
    }
    return fill.Figure("seconds") + write.Figure("seconds");
}

void AddWholeRunRows(const WholeRunFigures& f, Report& report) {
    const double ratio = Median(f.wall) / Median(f.boundSeconds);
    report.Add({"launch to exit", FormatSeconds(Median(f.wall)),
                FormatSeconds(Median(f.boundSeconds)), FormatRatio(ratio), "-", std::nullopt});
    report.Add({"samples/s, launch to exit", FormatRate(Median(f.rate)),
                FormatRate(Median(f.boundRate)), FormatRatio(Median(f.rate) / Median(f.boundRate)),
                "-", std::nullopt});
    const double rss = Median(f.rss);
    const double limit = kMemoryFactor + kMemoryAllowance / Median(f.captured);
    report.Add({"peak RSS / bytes captured", FormatRatio(rss), "-", "-",
                "<= " + FormatRatio(limit) + " (1.02x+64MiB)", rss <= limit});
    report.Note("captured (median): " + FormatMiB(static_cast<uint64_t>(Median(f.captured))) +
                ";\n   bound: large-page bulk fill + raw 1 MiB writes of the same bytes, no fsync");
}

}  // namespace

void MeasureWholeRun(const BenchOptions& options, Report& report) {
    const uint64_t samples = options.wholeRunSamples;
    report.Section(
        "3. A whole run: digirec --headless --simulate unpaced,end=" + std::to_string(samples),
        "launch to exit, no DISPLAY; the capture is checked sample by sample "
        "(untimed).");
    if (const auto reason = Unavailable(options)) return report.Skipped(*reason);
    const ScopedPath capture(options.workDir + "/whole-run.cap");
    const ScopedPath boundFile(options.workDir + "/whole-run-bound.cap");
    const std::string simulate = "unpaced,end=" + std::to_string(samples);
    WholeRunFigures figures;
    for (int run = 0; run < options.runs; ++run) {
        const ChildOutcome outcome = RunDigirec(options, simulate, capture.Path());
        const auto bytes = CheckCapture(outcome, capture.Path(), samples, report);
        capture.Remove();
        if (!bytes) return;
        const auto bound = BoundSeconds(options, *bytes, boundFile.Path(), report);
        boundFile.Remove();
        if (!bound) return;
        const double captured = static_cast<double>(*bytes);
        figures.wall.push_back(outcome.wallSeconds);
        figures.boundSeconds.push_back(*bound);
        figures.rate.push_back(captured / 2 / outcome.wallSeconds);
        figures.boundRate.push_back(captured / 2 / *bound);
        figures.rss.push_back(static_cast<double>(outcome.peakRssBytes) / captured);
        figures.captured.push_back(captured);
    }
    AddWholeRunRows(figures, report);
}

void MeasurePacedRun(const BenchOptions& options, Report& report) {
    const uint64_t samples = options.pacedSamples;
    report.Section("4. A paced run: digirec --headless --simulate end=" + std::to_string(samples) +
                       " (8 MHz, about 10 s)",
                   "CPU time of the whole process (all threads) over its wall time, and parts "
                   "of it over the same wall time:\n"
                   "   the capture threads alone (no window, file to /dev/null); the machine "
                   "making the captured\n   bytes' memory ready (the bulk fill of part 1 on "
                   "that many bytes); start-up and exit\n   (digirec --headless with no board). "
                   "Each after a 5 s pause, so that memory freed by the\n   one before has "
                   "gone back to the host.");
    if (const auto reason = Unavailable(options)) return report.Skipped(*reason);
    const ScopedPath capture(options.workDir + "/paced-run.cap");
    const std::vector<std::string> threadsAlone{
        "pipeline", "end=never", std::to_string((samples + kFrameSamples - 1) / kFrameSamples)};
    const std::vector<std::string> memoryAlone{"bulk-fill", std::to_string(samples * 2), "large"};
    std::vector<double> load, wall, threadsLoad, memoryLoad, startLoad;
    for (int run = 0; run < options.runs; ++run) {
        LetFreedMemoryGoBackToTheHost();
        const ChildOutcome outcome =
            RunDigirec(options, "end=" + std::to_string(samples), capture.Path());
        const auto bytes = CheckCapture(outcome, capture.Path(), samples, report);
        capture.Remove();
        if (!bytes) return;
        LetFreedMemoryGoBackToTheHost();
        const Measurement threads = Measurement::Run(options, threadsAlone);
        if (!threads.Succeeded())
            return report.Failed("capture threads: " + threads.outcome.Describe());
        LetFreedMemoryGoBackToTheHost();
        const Measurement memory = Measurement::Run(options, memoryAlone);
        if (!memory.Succeeded()) return report.Failed("bulk fill: " + memory.outcome.Describe());
        const ChildOutcome start = RunDigirec(options, "boards=0", capture.Path());
        if (start.exitCode != 2) return report.Failed("start-up alone: " + start.Describe());
        load.push_back(outcome.cpuSeconds / outcome.wallSeconds);
        wall.push_back(outcome.wallSeconds);
        threadsLoad.push_back(threads.outcome.cpuSeconds / threads.outcome.wallSeconds);
        memoryLoad.push_back(memory.outcome.cpuSeconds / outcome.wallSeconds);
        startLoad.push_back(start.cpuSeconds / outcome.wallSeconds);
    }
    const double median = Median(load);
    report.Add({"CPU time / wall time", Percent(median), Percent(kPacedCpuTarget),
                FormatRatio(median / kPacedCpuTarget), "<= 5 % of one core",
                median <= kPacedCpuTarget});
    report.Add(
        {"  capture threads alone", Percent(Median(threadsLoad)), "-", "-", "-", std::nullopt});
    report.Add({"  memory made ready", Percent(Median(memoryLoad)), "-", "-", "-", std::nullopt});
    report.Add({"  start-up and exit", Percent(Median(startLoad)), "-", "-", "-", std::nullopt});
    report.Add({"wall time", FormatSeconds(Median(wall)), "-", "-", "-", std::nullopt});
    std::vector<double> percents;
    for (const double fraction : load) percents.push_back(fraction * 100);
    report.Note("CPU / wall run by run (%): " + FormatList(percents));
}

}  // namespace bench
