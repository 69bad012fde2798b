/*
 * Compares writing a capture the collector's way with a plain write of as many bytes to the same
 * path. MeasureSave checks the free space and starts one child, SaveChild, which holds both
 * sources in memory, writes each once untimed and then times each run with and without fsync. The
 * times come back as figures named by FigureName, which both processes use, so they must agree on
 * the names and on the number of runs. Each timed write removes its file before it returns, which
 * leaves the path free for the next.
 */
#include "SaveBench.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "BulkRegion.h"
#include "ChildFigures.h"
#include "CollectedFrames.h"
#include "CounterPattern.h"
#include "CountingTarget.h"
#include "Measurement.h"
#include "RawWrites.h"
#include "ScopedPath.h"
#include "capture/CaptureFile.h"
#include "capture/FramePool.h"
#include "capture/Messages.h"
#include "capture/WriteCapture.h"
#include "description/Xxh3Checksum.h"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kRawPiece = size_t{1} << 20;
constexpr double kSaveTarget = 0.9;
constexpr uint64_t kSpareBytes = uint64_t{1} << 30;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

//! Flushes the file's data to the disk; any descriptor of the file will do for that.
bool SyncPath(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // The result is kept before the descriptor is closed, so a failed flush is still reported.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

//! Checks the file's length and removes the file; throws when the length is wrong. Waits
//! until the file system has settled the removal (freeing, discarding), so that the next
//! write does not pay for it.
void CheckAndRemove(const std::string& path, uint64_t bytes) {
    // Read before the file is unlinked, but compared only at the end, so that a file of the wrong
    // length is removed too.
    const uint64_t size = FileSize(path);
    ::unlink(path.c_str());
    // Keeps the path up to its last slash: "work/save.cap" gives "work/". Without a slash npos + 1
    // wraps to 0, and the empty result stands for the current folder.
    SettleFolder(path.substr(0, path.find_last_of('/') + 1));
    if (size != bytes)
        throw std::runtime_error("the file has " + std::to_string(size) + " bytes, not " +
                                 std::to_string(bytes));
}

//! Creates, writes and closes the file as the collector does (and flushes it when sync), with
//! the checksum taken as the collector takes it, or without when checksummed is false.
double TimeCollectorWrite(const CollectedFrames& frames, const std::string& path, bool sync,
                          bool checksummed = true) {
    Xxh3Checksum checksum;
    CountingTarget window;
    const auto port = platform::MessagePort::Create(&window);
    // The checksum, the window and the port are set up before the clock starts.
    const Clock::time_point start = Clock::now();
    CaptureFile file;
    uint32_t error = file.Create(path);
    // The index of the last frame: 99 for 100 frames. Signed, so that an empty list gives -1.
    const auto high = static_cast<int64_t>(frames.List().size()) - 1;
    if (error == 0) {
        error =
            WriteCapture(frames.List(), high, file, *port, {}, checksummed ? &checksum : nullptr);
    }
    // The file is closed even when a step before failed, but the close error counts only if there
    // was none yet, so the first one is reported.
    if (const uint32_t closeError = file.Close(); error == 0) error = closeError;
    if (error == 0 && sync && !SyncPath(path)) error = static_cast<uint32_t>(errno);
    // Taken before the checks and the removal, which are not part of the time.
    const double seconds = SecondsSince(start);
    port->Detach();
    if (error != 0) throw std::runtime_error("saving failed with error " + std::to_string(error));
    // One message per frame and one more: 100 frames must give 101.
    if (window.Count(UM_SAVEPROGRESS) != frames.List().size() + 1)
        throw std::runtime_error("progress messages do not add up to one per frame");
    CheckAndRemove(path, frames.Bytes());
    return seconds;
}

//! Writes the region in 1 MiB write() calls to a new file (and flushes it when sync).
double TimeRawWrite(const BulkRegion& region, const std::string& path, bool sync) {
    const auto* data = reinterpret_cast<const char*>(region.Data());
    const uint64_t bytes = region.Bytes();
    const Clock::time_point start = Clock::now();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    bool written = fd >= 0;
    // The last piece may be shorter: 2.5 MiB go out as 1, 1 and 0.5 MiB. A failed piece ends the
    // loop.
    for (uint64_t offset = 0; written && offset < bytes; offset += kRawPiece)
        written = WriteAll(fd, data + offset, std::min<uint64_t>(kRawPiece, bytes - offset));
    // The close lies within the timed span, and its failure counts, as a file system may report a
    // write error only then.
    if (fd >= 0 && ::close(fd) != 0) written = false;
    if (written && sync) written = SyncPath(path);
    const double seconds = SecondsSince(start);
    if (!written)
        throw std::runtime_error(std::string("raw write failed: ") + std::strerror(errno));
    CheckAndRemove(path, bytes);
    return seconds;
}

// "collector.1.0" is the collector's time with fsync (1) in the first run (0).
std::string FigureName(const char* side, int sync, int run) {
    return std::string(side) + "." + std::to_string(sync) + "." + std::to_string(run);
}

// Times in seconds, one entry per run; the same index means the same run in each vector, which
// AddRow relies on when it divides them.
struct SaveFigures {
    std::vector<double> collector, raw, ratio;
    std::vector<double> unchecked;  //!< The collector without the checksum
};

void AddRow(const char* figure, const SaveFigures& f, double bytes, Report& report) {
    // Time over time for the same bytes, so raw goes on top to give the collector's relative
    // speed: 1.9 s raw against 2.0 s is 0.95.
    const double ratio = Median(f.raw) / Median(f.collector);
    report.Add({figure, FormatBytesPerSecond(bytes / Median(f.collector)),
                FormatBytesPerSecond(bytes / Median(f.raw)), FormatRatio(ratio), ">= 0.90 x bound",
                ratio >= kSaveTarget});
    report.Note("  ratio run by run: " + FormatList(f.ratio));
    std::vector<double> cost;
    // Below 1 the checksum costs speed: 0.95 s without it against 1 s with it gives 0.95.
    for (size_t k = 0; k < f.unchecked.size(); ++k) cost.push_back(f.unchecked[k] / f.collector[k]);
    report.Note("  with the checksum / without, speed: " +
                FormatRatio(Median(f.unchecked) / Median(f.collector)) +
                " (run by run: " + FormatList(cost) + ")");
}

}  // namespace

void MeasureSave(const BenchOptions& options, Report& report) {
    const uint64_t bytes = options.saveBytes;
    report.Section("2. Saving a " + FormatMiB(bytes) + " capture to the work folder's disk",
                   "measured: CaptureFile + WriteCapture as the collector writes (progress "
                   "posted per frame, XXH3-64 checksum taken);\n   beside it the same without "
                   "the checksum;\n   bound: 1 MiB write() calls of the same bytes from "
                   "one region of 2 MiB pages.\n   Each timed from open to close (+ fsync), "
                   "the two alternating in one process after one untimed write of each.");
    const uint64_t free = FreeBytes(options.workDir);
    report.Note("free on the work disk: " + FormatMiB(free));
    // Room for one file is enough, as each write removes its own before the next begins.
    if (free < bytes + kSpareBytes) {
        report.Skipped("not enough free disk space for " + FormatMiB(bytes) + " plus 1 GiB");
        return;
    }
    // Clears a leftover before the child starts, and removes what a failed child leaves behind on
    // each way out.
    const ScopedPath file(options.workDir + "/save-bench.cap");
    // One child does all the runs, so both sides are timed in the same process with the same
    // buffers.
    const Measurement save = Measurement::Run(
        options, {"save", file.Path(), std::to_string(bytes), std::to_string(options.runs)});
    if (!save.Succeeded()) return report.Failed("saving: " + save.outcome.Describe());
    // Index 0 is without fsync and index 1 with it, as in the figures' names.
    SaveFigures figures[2];
    for (int run = 0; run < options.runs; ++run) {
        for (int sync = 0; sync < 2; ++sync) {
            const double collector = save.Figure(FigureName("collector", sync, run));
            const double raw = save.Figure(FigureName("raw", sync, run));
            figures[sync].unchecked.push_back(save.Figure(FigureName("unchecked", sync, run)));
            figures[sync].collector.push_back(collector);
            figures[sync].raw.push_back(raw);
            figures[sync].ratio.push_back(raw / collector);
        }
    }
    AddRow("write, no fsync", figures[0], static_cast<double>(bytes), report);
    AddRow("write + fsync", figures[1], static_cast<double>(bytes), report);
}

int SaveChild(const std::string& path, uint64_t bytes, int runs) {
    return MeasuringChild(path, [&] {
        // Rounds down to whole frames: were a frame 2000 bytes, 5000 would make 2. The region is
        // therefore sized from frames.Bytes() and not from bytes, so that both sides write the
        // same amount.
        const CollectedFrames frames(bytes / (2 * size_t{FramePoints}));
        const BulkRegion region(frames.Bytes(), BulkRegion::Pages::Large);
        FillCounter(region.Samples(), 0, region.Bytes() / 2);
        // One untimed write of each first: the first pass over fresh page-cache memory costs
        // more than any later one, whichever side would meet it.
        TimeCollectorWrite(frames, path, false);
        TimeRawWrite(region, path, false);
        for (int run = 0; run < runs; ++run) {
            for (int sync = 0; sync < 2; ++sync) {
                // Alternate which goes first, so neither always meets the other's leftovers.
                const bool collectorFirst = (run + sync) % 2 == 0;
                // In run 0 the collector goes first without fsync and second with it; run 1 turns
                // both around.
                double raw = 0;
                if (!collectorFirst) raw = TimeRawWrite(region, path, sync != 0);
                const double collector = TimeCollectorWrite(frames, path, sync != 0);
                // Follows the checksummed write directly in either order, so the two compared for
                // the checksum's cost are neighbours.
                const double unchecked = TimeCollectorWrite(frames, path, sync != 0, false);
                if (collectorFirst) raw = TimeRawWrite(region, path, sync != 0);
                // Printed once the round's three writes are over, outside the timed spans.
                PrintFigure(FigureName("collector", sync, run), collector);
                PrintFigure(FigureName("unchecked", sync, run), unchecked);
                PrintFigure(FigureName("raw", sync, run), raw);
            }
        }
    });
}

int RawWriteChild(const std::string& path, uint64_t bytes) {
    return MeasuringChild(path, [&] {
        const BulkRegion region(bytes, BulkRegion::Pages::Large);
        FillCounter(region.Samples(), 0, bytes / 2);
        // Mapping and filling the region are done by now, so only the write is timed.
        PrintFigure("seconds", TimeRawWrite(region, path, false));
    });
}

}  // namespace bench
