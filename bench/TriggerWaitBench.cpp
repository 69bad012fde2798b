#include "TriggerWaitBench.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "ChildProcess.h"

namespace bench {

namespace {

//! Resident memory may wander this much after the first second, at most.
constexpr double kFlatBytes = 1024.0 * 1024.0;
//! The waiting run's CPU share may exceed the plain run's by this much, at most.
constexpr double kCpuPoints = 0.01;

struct Waited {
    ChildOutcome outcome;
    std::vector<uint64_t> resident;  //!< Once a second
};

//! digirec --headless streaming to /dev/null (nothing kept, nothing held: only the pipeline's
//! own cost) with options, stopped by a Ctrl+C after seconds. A FIFO of two seconds, so that
//! a machine busy with other work does not overrun it.
Waited RunFor(const BenchOptions& options, const std::vector<std::string>& extra,
              uint64_t seconds) {
    Waited waited;
    ChildProcess::Options child;
    child.unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    child.scratchDir = options.workDir;
    child.interruptAfter = std::chrono::seconds(seconds);
    child.limit = std::chrono::seconds(seconds + 60);
    child.residentEachSecond = &waited.resident;
    std::vector<std::string> argv{options.digirec, "--headless",
                                  "--quiet",       "--stream",
                                  "--simulate",    "pattern=quiet,end=never,fifo=16000000"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back("/dev/null");
    waited.outcome = ChildProcess::Run(argv, child);
    return waited;
}

//! A run that ended at its Ctrl+C: saved (0), or saved with losses (3) on a busy machine, which
//! costs the figures nothing.
bool Measured(const ChildOutcome& outcome) {
    return outcome.exitCode == 0 || outcome.exitCode == 3;
}

std::string Percent(double fraction) {
    return std::to_string(fraction * 100).substr(0, 5) + " %";
}

}  // namespace

void MeasureTriggerWait(const BenchOptions& options, Report& report) {
    const uint64_t seconds = options.waitSeconds;
    report.Section(
        "9. Waiting for a trigger: digirec --headless --stream --trigger D0=rise "
        "--pre-trigger 1s\n   --simulate pattern=quiet,end=never,fifo=16000000 (8 MHz, " +
            std::to_string(seconds) + " s, the trigger never comes)",
        "its resident memory once a second, its spread after the first second; "
        "its CPU time over its wall\n   time beside the same run without a trigger "
        "(both stream to /dev/null), one after the other.");
    struct stat info {};
    if (options.digirec.empty() || ::stat(options.digirec.c_str(), &info) != 0)
        return report.Skipped("digirec is not built (DIGIREC_GUI=OFF?)");
    const Waited waiting =
        RunFor(options, {"--trigger", "D0=rise", "--pre-trigger", "1s"}, seconds);
    if (!Measured(waiting.outcome)) return report.Failed("waiting: " + waiting.outcome.Describe());
    const Waited plain = RunFor(options, {}, seconds);
    if (!Measured(plain.outcome)) return report.Failed("plain: " + plain.outcome.Describe());
    if (waiting.outcome.exitCode == 3 || plain.outcome.exitCode == 3)
        report.Note("frames were lost (exit status 3): the machine was busier than the board");

    // From the second second on: the ring is full by then.
    std::vector<uint64_t> after(
        waiting.resident.begin() + std::min<size_t>(2, waiting.resident.size()),
        waiting.resident.end());
    after.erase(std::remove(after.begin(), after.end(), uint64_t{0}), after.end());
    if (after.empty()) return report.Failed("no resident memory could be read");
    const auto [least, most] = std::minmax_element(after.begin(), after.end());
    const double spread = static_cast<double>(*most - *least);
    report.Add({"RSS spread after 1 s", FormatMiB(*most - *least), "1 MiB",
                FormatRatio(spread / kFlatBytes), "<= 1 MiB", spread <= kFlatBytes});
    report.Add({"  RSS least, most", FormatMiB(*least) + ", " + FormatMiB(*most), "-", "-", "-",
                std::nullopt});
    const double waitingLoad = waiting.outcome.cpuSeconds / waiting.outcome.wallSeconds;
    const double plainLoad = plain.outcome.cpuSeconds / plain.outcome.wallSeconds;
    report.Add({"CPU / wall, waiting", Percent(waitingLoad), Percent(plainLoad),
                FormatRatio(waitingLoad / plainLoad), "<= plain + 1 point",
                waitingLoad <= plainLoad + kCpuPoints});
    report.Add(
        {"  peak RSS waiting, plain",
         FormatMiB(waiting.outcome.peakRssBytes) + ", " + FormatMiB(plain.outcome.peakRssBytes),
         "-", "-", "-", std::nullopt});
}

}  // namespace bench
