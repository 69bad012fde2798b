/*
 * Runs the digirec program on its simulated board and judges runs whose files are split every
 * gibibyte. MeasureSegments times split against unsplit runs through MeasureSide, which lets a
 * rate count only after the files' length and contents are checked. MeasureSegmentSoak makes one
 * long run that keeps the newest segments, while a second thread watches the folder's size, and
 * then checks the index and the kept files. Both ask CanRun first. The files live in a RunFolder
 * that deletes them when it goes, so the checks must be done while it is in scope.
 */
#include "SegmentBench.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "CounterPattern.h"
#include "description/RunIndexFile.h"

namespace bench {

namespace {

namespace fs = std::filesystem;

constexpr double kPeakRssLimit = 64.0 * (1 << 20);
constexpr double kSplitShareTarget = 0.9;
constexpr uint64_t kGiB = uint64_t{1} << 30;
constexpr uint64_t kSoakSamples = 100'000'000'000;
constexpr uint32_t kSoakKeep = 4;
// Used twice: as the room asked of the disk beforehand and as the target for the samples' files
// afterwards.
constexpr uint64_t kSoakDiskLimit = 5 * kGiB;

//! A folder of its own in the work folder for one run's files, emptied and removed at the end.
class RunFolder {
public:
    RunFolder(const BenchOptions& options, const std::string& name)
        : path_(options.workDir + "/" + name) {
        std::error_code error;
        // A leftover folder is removed first, so old files cannot enter the byte counts. Errors
        // here are ignored, whereas a folder that cannot be created throws.
        fs::remove_all(path_, error);
        fs::create_directories(path_);
    }
    ~RunFolder() {
        // With an error code remove_all reports a failure there instead of throwing out of the
        // destructor.
        std::error_code error;
        fs::remove_all(path_, error);
    }
    // A copy would delete the same folder a second time, perhaps while the other is still in use.
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string Capture() const { return path_ + "/run.cap"; }
    //! Bytes of the files in it now: the samples' (the segments), and those of the sidecars and
    //! the index (.json).
    struct Use {
        uint64_t samples = 0;
        uint64_t descriptions = 0;
    };
    // The soak calls this from its watching thread while the program adds and deletes files. A
    // folder that cannot be opened counts as empty.
    Use Bytes() const {
        Use use;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(path_, error)) {
            const uint64_t size = entry.file_size(error);
            // A file can vanish between being listed and being measured; it is then left out.
            if (error) continue;
            (entry.path().extension() == ".json" ? use.descriptions : use.samples) += size;
        }
        return use;
    }

private:
    std::string path_;
};

// The caller's arguments follow the fixed ones. The limit is the child's default unless given; the
// soak passes twelve hours.
ChildOutcome RunDigirec(const BenchOptions& options, const std::vector<std::string>& arguments,
                        std::chrono::seconds limit = ChildProcess::Options{}.limit) {
    std::vector<std::string> argv{options.digirec, "--headless", "--stream"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildProcess::Options childOptions;
    // DISPLAY and WAYLAND_DISPLAY name a display server and QT_QPA_PLATFORM picks Qt's platform
    // plugin; the child inherits none of them.
    childOptions.unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    childOptions.scratchDir = options.workDir;
    childOptions.limit = limit;
    return ChildProcess::Run(argv, childOptions);
}

//! Whether the program is there and the work disk has room for bytes more; said when not.
bool CanRun(const BenchOptions& options, uint64_t bytes, Report& report) {
    if (options.digirec.empty() || !fs::exists(options.digirec)) {
        // Skipped rather than failed, so a build without the program does not change the exit
        // status.
        report.Skipped("digirec is not built (DIGIREC_GUI=OFF?)");
        return false;
    }
    std::error_code error;
    const fs::space_info space = fs::space(options.workDir, error);
    // A gibibyte more than the samples need must be free: the soak asks for 5 GiB, so 6 GiB have
    // to be there.
    if (error || space.available < bytes + kGiB) {
        report.Skipped("the work disk has less than " + FormatMiB(bytes + kGiB) + " free");
        return false;
    }
    return true;
}

//! Each file's counter, from sample 0 at its start: a gibibyte segment starts at a multiple of
//! the counter's 65536 samples. Empty when all hold, else what breaks.
std::string CounterProblem(const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        // A gibibyte holds 536,870,912 samples, which is 8192 times 65536, so a segment can be
        // checked without knowing its place in the run. -1 means no break.
        const int64_t broken = FirstCounterBreak(file);
        if (broken != -1) return file + ": the counter breaks at sample " + std::to_string(broken);
    }
    return {};
}

struct SideFigures {
    double rate = 0;  //!< Samples in the files per second of the whole run
    double rss = 0;   //!< Peak resident bytes
};

//! One run ending at samples, split every gibibyte or not; checked and removed. Nothing when
//! it failed (reported).
std::optional<SideFigures> MeasureSide(const BenchOptions& options, bool split, uint64_t samples,
                                       Report& report) {
    // As the streaming benchmark does: memory given back reaches the host a little later.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    // Removed on each return from here on, so the two sides' files never share the disk.
    const RunFolder folder(options, split ? "split" : "unsplit");
    std::vector<std::string> arguments{"--simulate", "unpaced,end=never", "--samples",
                                       std::to_string(samples)};
    if (split) arguments.insert(arguments.end(), {"--split", "1GiB"});
    // The capture's path comes last, after the options.
    arguments.push_back(folder.Capture());
    const ChildOutcome outcome = RunDigirec(options, arguments);
    if (!outcome.Succeeded()) {
        report.Failed(std::string("digirec") + (split ? " --split 1GiB: " : ": ") +
                      outcome.Describe());
        return std::nullopt;
    }
    // Segments are numbered from 1 and the search ends at the first one missing. A gap therefore
    // shows up as too few bytes in the check below.
    std::vector<std::string> files;
    for (uint32_t index = 1;
         split && fs::exists(RunIndexFile::SegmentPath(folder.Capture(), index)); ++index) {
        files.push_back(RunIndexFile::SegmentPath(folder.Capture(), index));
    }
    if (!split) files.push_back(folder.Capture());
    uint64_t bytes = 0;
    for (const std::string& file : files) bytes += fs::file_size(file);
    // The length is checked besides the counter, because a file cut short can still count without
    // a break.
    if (bytes != samples * 2) {
        report.Failed("the files hold " + std::to_string(bytes) + " bytes, not " +
                      std::to_string(samples * 2));
        return std::nullopt;
    }
    if (const std::string problem = CounterProblem(files); !problem.empty()) {
        report.Failed(problem);
        return std::nullopt;
    }
    // The wall time covers the whole process from launch to exit; the checks above ran after it
    // and are not in it.
    return SideFigures{static_cast<double>(samples) / outcome.wallSeconds,
                       static_cast<double>(outcome.peakRssBytes)};
}

}  // namespace

void MeasureSegments(const BenchOptions& options, Report& report) {
    // Four segments of a gibibyte each.
    const uint64_t samples = 4 * options.streamSamples;
    report.Section(
        "7. Runs in segments: digirec --headless --stream --split 1GiB --simulate "
        "unpaced,end=never --samples " +
            std::to_string(samples),
        "launch to exit, with the sidecars and the index; beside it the same run "
        "unsplit, in turn,\n   in a changing order, each after a 5 s pause. Rates: "
        "samples in the files / wall time.\n   The files are checked (length, the "
        "counter in each) and removed.");
    // Asks for one side's bytes only, as MeasureSide removes its files before the other side
    // starts.
    if (!CanRun(options, samples * 2, report)) return;
    std::vector<double> split, unsplit, ratios, splitRss;
    for (int run = 0; run < options.runs; ++run) {
        // Index 0 is the split side and 1 the unsplit one, whichever ran first.
        std::optional<SideFigures> figures[2];
        for (int step = 0; step < 2; ++step) {
            // Run 0 takes the split side first, run 1 the unsplit one, and so on in turn.
            const bool splitSide = (run + step) % 2 == 0;
            figures[splitSide ? 0 : 1] = MeasureSide(options, splitSide, samples, report);
            // MeasureSide has reported the failure; the section ends without rows.
            if (!figures[splitSide ? 0 : 1]) return;
        }
        split.push_back(figures[0]->rate);
        unsplit.push_back(figures[1]->rate);
        ratios.push_back(figures[0]->rate / figures[1]->rate);
        splitRss.push_back(figures[0]->rss);
    }
    // The median of the runs' own ratios, not the ratio of the two medians shown beside it: 0.8,
    // 0.95 and 1.0 give 0.95.
    const double share = Median(ratios);
    report.Add({"split / unsplit, samples/s", FormatRate(Median(split)),
                FormatRate(Median(unsplit)), FormatRatio(share), ">= 0.90",
                share >= kSplitShareTarget});
    report.Note("  split / unsplit run by run: " + FormatList(ratios));
    const double rss = Median(splitRss);
    // The limit stands in the bound column, so the ratio is the share of it in use: 48 MiB gives
    // 0.750.
    report.Add({"split run, peak RSS", FormatMiB(static_cast<uint64_t>(rss)),
                FormatMiB(static_cast<uint64_t>(kPeakRssLimit)), FormatRatio(rss / kPeakRssLimit),
                "< 64 MiB", rss < kPeakRssLimit});
}

void MeasureSegmentSoak(const BenchOptions& options, Report& report) {
    report.Section(
        "8. Soak in segments: digirec --headless --stream --split 1GiB --keep 4 "
        "--simulate unpaced,end=never --samples 100000000000",
        "one run (200 GB written, the newest 4 GiB kept); the bytes of its files "
        "looked at every second;\n   its peak resident memory. Every kept segment's "
        "counter is checked, and the index must\n   list every segment made, all "
        "but the last four let go. Then the files are removed.");
    if (!CanRun(options, kSoakDiskLimit, report)) return;
    const RunFolder folder(options, "soak-segments");
    // Shared with the watching thread, hence atomic. That thread alone writes the three maxima, so
    // reading one and then storing it loses nothing.
    std::atomic<bool> running{true};
    std::atomic<uint64_t> most{0};
    std::atomic<uint64_t> mostSamples{0};
    std::atomic<uint64_t> mostDescriptions{0};
    std::thread watch([&] {
        while (running) {
            const RunFolder::Use use = folder.Bytes();
            // Each maximum is kept on its own and they may come from different looks, so the
            // samples' and the descriptions' need not add up to this one.
            most = std::max<uint64_t>(most, use.samples + use.descriptions);
            mostSamples = std::max<uint64_t>(mostSamples, use.samples);
            mostDescriptions = std::max<uint64_t>(mostDescriptions, use.descriptions);
            // The flag is looked at again only after the sleep, so the join can take about a
            // second; the child's wall time is already taken by then.
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    });
    const ChildOutcome outcome =
        RunDigirec(options,
                   {"--simulate", "unpaced,end=never", "--samples", std::to_string(kSoakSamples),
                    "--split", "1GiB", "--keep", std::to_string(kSoakKeep), folder.Capture()},
                   std::chrono::hours(12));
    // Cleared and joined before the first return below: destroying a thread that is still joinable
    // ends the program.
    running = false;
    watch.join();
    if (!outcome.Succeeded()) {
        report.Failed("digirec: " + outcome.Describe());
        return;
    }
    // Four segments kept and the one being written: 5 GiB of samples at most, and beside them
    // their sidecars and the index.
    const uint64_t samples = mostSamples;
    report.Add({"disk use of the samples, most", FormatMiB(samples), FormatMiB(kSoakDiskLimit),
                FormatRatio(static_cast<double>(samples) / static_cast<double>(kSoakDiskLimit)),
                "<= 5 GiB", samples <= kSoakDiskLimit});
    report.Note("  with the sidecars and the index: " + std::to_string(most) + " bytes at most (" +
                std::to_string(mostDescriptions) + " bytes of sidecars and index)");
    const auto rss = static_cast<double>(outcome.peakRssBytes);
    report.Add({"peak RSS", FormatMiB(outcome.peakRssBytes),
                FormatMiB(static_cast<uint64_t>(kPeakRssLimit)), FormatRatio(rss / kPeakRssLimit),
                "< 64 MiB", rss < kPeakRssLimit});
    report.Add({"rate, samples/s",
                FormatRate(static_cast<double>(kSoakSamples) / outcome.wallSeconds), "-", "-", "-",
                std::nullopt});
    // Read only after the program has exited, when the index should be complete; one that cannot
    // be read fails the measurement.
    const RunIndexFile::ReadResult read =
        RunIndexFile::Read(RunIndexFile::PathFor(folder.Capture()));
    if (read.status != RunIndexFile::ReadResult::Status::Read) {
        report.Failed("the index: " + read.problem);
        return;
    }
    // Rounded up, as the last segment is shorter: 200,000,000,000 bytes are 186 whole gibibytes
    // and a rest, so 187 segments, of which 183 must be let go.
    const uint64_t made = (kSoakSamples * 2 + kGiB - 1) / kGiB;
    std::vector<std::string> kept;
    uint64_t letGo = 0;
    for (const SegmentEntry& entry : read.index.segments) {
        if (entry.state == SegmentEntry::State::LetGo) ++letGo;
        // Only closed segments are checked for their counter; an entry in a further state counts
        // neither as kept nor as let go.
        if (entry.state == SegmentEntry::State::Closed)
            kept.push_back(RunIndexFile::SegmentPath(folder.Capture(), entry.index));
    }
    // The index must have an entry for each segment made, show all but four as let go, and be
    // marked as ended.
    const bool listed =
        read.index.segments.size() == made && letGo + kSoakKeep == made && read.index.ended;
    report.Add({"index: segments made, let go",
                std::to_string(read.index.segments.size()) + ", " + std::to_string(letGo),
                std::to_string(made) + ", " + std::to_string(made - kSoakKeep), "-", "all listed",
                listed});
    const std::string problem = CounterProblem(kept);
    // A break is shown in the measured column, with the file and the sample where it occurs.
    report.Add({"kept segments' counter", problem.empty() ? "holds" : problem, "-", "-", "holds",
                problem.empty()});
}

}  // namespace bench
