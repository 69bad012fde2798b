#include "SummaryBench.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "description/RunIndexFile.h"
#include "description/SummaryFile.h"

namespace bench {

namespace {

namespace fs = std::filesystem;

constexpr double kCostTarget = 0.97;    //!< With the summary / without, samples per second
constexpr double kSizeTarget = 0.001;   //!< The summary's bytes / the capture's
constexpr double kInspectTarget = 1.0;  //!< Seconds for inspect with a summary
constexpr uint64_t kSegmentBytes = uint64_t{1} << 30;

ChildOutcome Run(const BenchOptions& options, std::vector<std::string> argv) {
    argv.insert(argv.begin(), options.digirec);
    ChildProcess::Options childOptions;
    childOptions.unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    childOptions.scratchDir = options.workDir;
    childOptions.limit = std::chrono::seconds(3600);
    return ChildProcess::Run(argv, childOptions);
}

//! A folder of the work folder, emptied now and removed at the end.
struct Folder {
    explicit Folder(std::string at) : path(std::move(at)) {
        std::error_code error;
        fs::remove_all(path, error);
        fs::create_directories(path);
    }
    ~Folder() {
        std::error_code error;
        fs::remove_all(path, error);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    std::string path;
};

//! The streamed run's cost: in turn with and without the summary (--no-sidecar), each after a
//! pause as the streaming benchmark does; and the summary's size. A run whose summary was left
//! out (its pass fell behind the writing) is counted as such: its rate is not the cost of a
//! summary.
void MeasureCost(const BenchOptions& options, Report& report) {
    const uint64_t samples = options.streamSamples;
    std::vector<double> with, without, ratios;
    double size = 0;
    int made = 0;
    for (int run = 0; run < options.runs; ++run) {
        double rates[2] = {0, 0};
        for (int step = 0; step < 2; ++step) {
            const bool summary = (run + step) % 2 == 0;
            std::this_thread::sleep_for(std::chrono::seconds(5));
            const Folder folder(options.workDir + "/summary-cost");
            const std::string capture = folder.path + "/run.cap";
            std::vector<std::string> argv{"--headless", "--stream",
                                          "--simulate", "unpaced,end=never",
                                          "--samples",  std::to_string(samples)};
            if (!summary) argv.push_back("--no-sidecar");
            argv.push_back(capture);
            const ChildOutcome outcome = Run(options, argv);
            if (!outcome.Succeeded()) {
                report.Failed("digirec --stream: " + outcome.Describe());
                return;
            }
            rates[summary ? 0 : 1] = static_cast<double>(samples) / outcome.wallSeconds;
            if (summary && fs::exists(SummaryFile::PathFor(capture))) {
                ++made;
                size = static_cast<double>(fs::file_size(SummaryFile::PathFor(capture))) /
                       static_cast<double>(fs::file_size(capture));
            }
        }
        with.push_back(rates[0]);
        without.push_back(rates[1]);
        ratios.push_back(rates[0] / rates[1]);
    }
    const double ratio = Median(ratios);
    report.Add({"streamed run with the summary / without, samples/s", FormatRate(Median(with)),
                FormatRate(Median(without)), FormatRatio(ratio), ">= 0.97", ratio >= kCostTarget});
    report.Note("  with / without run by run: " + FormatList(ratios));
    report.Add({"runs whose summary was made (not left out)", std::to_string(made),
                std::to_string(options.runs), FormatRatio(static_cast<double>(made) / options.runs),
                "all", made == options.runs});
    if (made == 0) return;
    report.Add({"summary's bytes / the capture's", FormatRatio(size * 1000) + " per mille",
                "1 per mille", FormatRatio(size / kSizeTarget), "< 0.1 %", size < kSizeTarget});
}

//! inspect on a large capture of UART segments: with its summaries (the table; the table and
//! the picture), and without them (a range of all but its first sample, which makes none).
void MeasureInspect(const BenchOptions& options, uint64_t bytes, Report& report) {
    const Folder folder(options.workDir + "/summary-inspect");
    const std::string capture = folder.path + "/uart.cap";
    const ChildOutcome made = Run(options, {"--headless", "--stream", "--split", "1GiB",
                                            "--simulate", "unpaced,pattern=uart,end=never",
                                            "--samples", std::to_string(bytes / 2), capture});
    if (!made.Succeeded()) {
        report.Failed("digirec --split: " + made.Describe());
        return;
    }
    report.Note("  recorded " + FormatMiB(bytes) + " of pattern=uart in segments of 1 GiB in " +
                FormatSeconds(made.wallSeconds));
    // A segment whose summary's pass fell behind the unpaced writing has none: made here, so
    // that what is measured is inspect with its summaries.
    uint32_t missing = 0;
    for (uint32_t index = 1; fs::exists(RunIndexFile::SegmentPath(capture, index)); ++index)
        if (!fs::exists(SummaryFile::PathFor(RunIndexFile::SegmentPath(capture, index)))) ++missing;
    if (missing > 0) {
        const ChildOutcome indexed = Run(options, {"inspect", "--index", "--json", capture});
        report.Note("  " + std::to_string(missing) +
                    " segment(s) left without a summary by the recording: made by inspect --index" +
                    (indexed.Succeeded() ? "" : ", which failed: " + indexed.Describe()));
    }
    const std::string png = folder.path + "/uart.png";
    std::vector<double> table, picture, read;
    for (int run = 0; run < options.runs; ++run) {
        const ChildOutcome json = Run(options, {"inspect", "--json", capture});
        const ChildOutcome drawn = Run(options, {"inspect", capture, "--png", png});
        if (!json.Succeeded() || !drawn.Succeeded() || !json.err.empty()) {
            report.Failed("digirec inspect: " + json.Describe() + drawn.Describe() + json.err);
            return;
        }
        table.push_back(json.wallSeconds);
        picture.push_back(drawn.wallSeconds);
    }
    // Without the summaries: a range of all but the first sample reads every sample and makes
    // none; then the first look at the whole capture, which makes them.
    for (uint32_t index = 1; fs::exists(RunIndexFile::SegmentPath(capture, index)); ++index)
        fs::remove(SummaryFile::PathFor(RunIndexFile::SegmentPath(capture, index)));
    const ChildOutcome scan = Run(options, {"inspect", "--json", "--start", "1", capture});
    const ChildOutcome first = Run(options, {"inspect", "--json", capture});
    report.Add({"inspect with summaries, table, s", FormatSeconds(Median(table)),
                FormatSeconds(kInspectTarget), FormatRatio(Median(table) / kInspectTarget), "< 1 s",
                Median(table) < kInspectTarget});
    report.Add({"inspect with summaries, table and PNG, s", FormatSeconds(Median(picture)),
                FormatSeconds(kInspectTarget), FormatRatio(Median(picture) / kInspectTarget),
                "< 1 s", Median(picture) < kInspectTarget});
    if (!scan.Succeeded() || !first.Succeeded()) {
        report.Failed("digirec inspect without summaries: " + scan.Describe() + first.Describe());
        return;
    }
    report.Add({"inspect without summaries (every sample read), s", FormatSeconds(scan.wallSeconds),
                "-", "-", "-", std::nullopt});
    report.Add({"the first inspect, which makes them, s", FormatSeconds(first.wallSeconds),
                FormatSeconds(scan.wallSeconds), FormatRatio(first.wallSeconds / scan.wallSeconds),
                "-", std::nullopt});
}

}  // namespace

void MeasureSummary(const BenchOptions& options, Report& report) {
    report.Section(
        "9. The summary: digirec --headless --stream --simulate unpaced,end=never --samples " +
            std::to_string(options.streamSamples) + ", with and without --no-sidecar",
        "in turn, each after a 5 s pause (rates: samples / wall time, launch to exit); then\n"
        "   digirec inspect [--json | --png] on " +
            std::to_string(options.summaryGiB) +
            " GiB of --simulate pattern=uart in 1 GiB segments, launch to exit, warm cache.");
    if (options.digirec.empty() || !fs::exists(options.digirec)) {
        report.Skipped("digirec is not built");
        return;
    }
    MeasureCost(options, report);
    const uint64_t bytes = uint64_t{options.summaryGiB} * kSegmentBytes;
    std::error_code error;
    const fs::space_info space = fs::space(options.workDir, error);
    if (error || space.available < bytes + kSegmentBytes) {
        report.Skipped("the work disk has less than " + FormatMiB(bytes + kSegmentBytes) + " free");
        return;
    }
    MeasureInspect(options, bytes, report);
}

}  // namespace bench
