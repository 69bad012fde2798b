// digirec_bench: the capture pipeline, the save, and whole runs of digirec (held in memory and
// streamed), each measured beside the bound it is judged against. Every measurement runs in a
// child process of this program (--child NAME ...), so that each has its own peak memory and
// leaves nothing behind for the next; this driver only starts them, takes medians and prints
// the table.

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "BenchOptions.h"
#include "BulkRegion.h"
#include "CompressionBench.h"
#include "EventsReaderBench.h"
#include "FrameWrites.h"
#include "PipelineBench.h"
#include "Report.h"
#include "SaveBench.h"
#include "SegmentBench.h"
#include "StreamingBench.h"
#include "SummaryBench.h"
#include "TriggerWaitBench.h"
#include "WholeRunBench.h"

namespace {

// std::stoull throws std::invalid_argument when no number can be read and std::out_of_range when
// it exceeds 64 bits; both reach the handler in main.
uint64_t Count(const std::string& text) {
    return std::stoull(text);
}

// The word is checked first because the choice below would otherwise turn any misspelling into
// Small.
bench::BulkRegion::Pages Pages(const std::string& text) {
    if (text != "small" && text != "large") throw std::invalid_argument("pages: small or large");
    return text == "large" ? bench::BulkRegion::Pages::Large : bench::BulkRegion::Pages::Small;
}

// Runs one measurement in this process and hands its result back as the exit status. args holds
// the name and then its parameters, so a size of 3 means two parameters. A known name with the
// wrong number of them matches no branch and ends at the message below, like an unknown name.
int RunChild(const std::vector<std::string>& args) {
    const std::string& name = args.at(0);
    if (name == "pipeline" && args.size() == 3)
        return bench::PipelineChild(args[1], static_cast<uint32_t>(Count(args[2])));
    if (name == "bulk-fill" && args.size() == 3)
        return bench::BulkFillChild(Count(args[1]), Pages(args[2]));
    if (name == "save" && args.size() == 4)
        return bench::SaveChild(args[1], Count(args[2]), static_cast<int>(Count(args[3])));
    if (name == "raw-write" && args.size() == 3)
        return bench::RawWriteChild(args[1], Count(args[2]));
    if (name == "piece-write" && args.size() == 3)
        return bench::PieceWriteChild(args[1], Count(args[2]));
    if (name == "frame-write" && args.size() == 3)
        return bench::FrameWriteChild(args[1], Count(args[2]));
    if (name == "paced-parts" && args.size() == 3)
        return bench::PacedPartsChild(args[1], static_cast<int>(Count(args[2])));
    std::fprintf(stderr, "digirec_bench: unknown child measurement '%s'\n", name.c_str());
    return 2;
}

// Takes the options by value because it fills in absolute paths before the measurements read them.
int RunDriver(bench::BenchOptions options) {
    // The folder has to exist first: canonical throws for a path that is not there.
    std::filesystem::create_directories(options.workDir);
    options.workDir = std::filesystem::canonical(options.workDir).string();
    // On Linux this link leads to the running executable; resolving it gives a path that does not
    // depend on the current directory.
    options.self = std::filesystem::canonical("/proc/self/exe").string();
    bench::Report report;
    report.Title(
        "digirec benchmarks: " + std::to_string(std::thread::hardware_concurrency()) + " cores, " +
        std::to_string(options.runs) +
        " runs of each measurement, medians; ratio = measured / bound\n"
        "(rates: higher is better; times, CPU and memory: lower is better)\nwork folder: " +
        options.workDir);
    // Sections run in ascending number whatever order they were asked for: with 5 and 2 chosen,
    // the save is measured before streaming. All add to the same report, so the summary has to
    // come last.
    if (options.sections.count(1)) bench::MeasurePipeline(options, report);
    if (options.sections.count(2)) bench::MeasureSave(options, report);
    if (options.sections.count(3)) bench::MeasureWholeRun(options, report);
    if (options.sections.count(4)) bench::MeasurePacedRun(options, report);
    if (options.sections.count(5)) bench::MeasureStreaming(options, report);
    if (options.sections.count(6)) bench::MeasureSoak(options, report);
    if (options.sections.count(7)) bench::MeasureSegments(options, report);
    if (options.sections.count(8)) bench::MeasureSegmentSoak(options, report);
    if (options.sections.count(9)) bench::MeasureSummary(options, report);
    if (options.sections.count(10)) bench::MeasureTriggerWait(options, report);
    if (options.sections.count(11)) bench::MeasureCompression(options, report);
    if (options.sections.count(12)) bench::MeasureSlowEventsReader(options, report);
    report.Summary();
    return report.ExitStatus();
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // Tested before the options are parsed, since a child's arguments are not driver options.
        // For "--child bulk-fill 4096 large" the vector is {"bulk-fill", "4096", "large"}; argc of
        // at least 3 guarantees that the name RunChild reads is there.
        if (argc >= 3 && std::string(argv[1]) == "--child")
            return RunChild(std::vector<std::string>(argv + 2, argv + argc));
        const bench::BenchOptions options = bench::BenchOptions::Parse(argc, argv);
        if (options.help) {
            std::fputs(bench::BenchOptions::Usage().c_str(), stdout);
            return 0;
        }
        return RunDriver(options);
    } catch (const std::exception& error) {
        // Exceptions from a child measurement, from option parsing and from the driver all end
        // here with status 2.
        std::fprintf(stderr, "digirec_bench: %s\n%s", error.what(),
                     bench::BenchOptions::Usage().c_str());
        return 2;
    }
}
