/*
 * Measures what compressing a streamed capture gains and costs, by running the digirec program as
 * a child and, for ranges, by reading its file in this process. MeasureCompression calls four
 * measurements in turn, and each gets its captures from Run and puts rows with targets into the
 * report. They share one folder under workDir that Run empties first, so a capture lasts only
 * until the next Run. A run that fails is reported there and shows as a file size of 0, at which
 * the measurement returns.
 */
#include "CompressionBench.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "description/SeekableZstdReader.h"

namespace bench {

namespace {

namespace fs = std::filesystem;

// Turns a fraction into percent: 0.035 is shown as 3.5.
std::string Points(double fraction) {
    return FormatRatio(fraction * 100) + " %";
}

constexpr double kUartRatioTarget = 150;
constexpr double kPwmRatioTarget = 500;
// A bound on file size over sample size, the inverse of the two ratios above: random data may grow
// by 1 % at most.
constexpr double kRandomGrowthTarget = 1.01;
constexpr double kPacedCpuPoints = 0.02;
constexpr double kUnpacedShareTarget = 0.5;
constexpr double kRangeSecondsTarget = 0.010;
// 2 MiB of data, at two bytes a sample.
constexpr uint64_t kRangeSamples = uint64_t{1} << 20;
constexpr int kRanges = 200;

//! One streamed run into folder/run.cap (compressed: run.cap.zst), ending at samples; its
//! outcome, and the capture's file size (0 when it failed, reported).
struct Side {
    ChildOutcome outcome;
    uint64_t fileBytes = 0;
};

// Runs the program to the given number of samples and waits for it. Callers need only test
// fileBytes, as the failure is already in the report.
Side Run(const BenchOptions& options, const std::string& simulate, uint64_t samples, bool compress,
         Report& report) {
    const std::string folder = options.workDir + "/compression";
    std::error_code error;
    // Clears the previous run's capture, so the size taken below can only belong to this run. A
    // folder that does not exist yet is no error.
    fs::remove_all(folder, error);
    fs::create_directories(folder);
    const std::string capture = folder + "/run.cap";
    std::vector<std::string> argv{options.digirec, "--headless",           "-q",
                                  "--stream",      "--simulate",           simulate,
                                  "--samples",     std::to_string(samples)};
    if (compress) argv.push_back("--compress");
    argv.push_back(capture);
    ChildProcess::Options child;
    // The child inherits no display or Qt platform from the session the driver was started in.
    child.unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    child.scratchDir = options.workDir;
    Side side{ChildProcess::Run(argv, child), 0};
    // The program is given the plain name in both cases; the compressed file is looked for with
    // .zst added.
    const std::string file = compress ? capture + ".zst" : capture;
    if (!side.outcome.Succeeded()) {
        report.Failed("digirec" + std::string(compress ? " --compress" : "") + " --simulate " +
                      simulate + ": " + side.outcome.Describe());
    } else {
        side.fileBytes = fs::file_size(file, error);
    }
    return side;
}

void MeasureRatios(const BenchOptions& options, Report& report) {
    const uint64_t samples = uint64_t{1} << 27;  // 256 MiB of samples
    struct Pattern {
        const char* name;
        double target;
        bool growth;  //!< The target bounds the growth (random data cannot shrink)
    };
    for (const Pattern& pattern :
         {Pattern{"uart", kUartRatioTarget, false}, Pattern{"pwm", kPwmRatioTarget, false},
          Pattern{"random", kRandomGrowthTarget, true}}) {
        const Side side = Run(options, "unpaced,end=never,pattern=" + std::string(pattern.name),
                              samples, true, report);
        // One failed pattern ends the loop, so the patterns after it get no row.
        if (side.fileBytes == 0) return;
        // Two bytes a sample make 268435456 bytes, so the uart target of 150 allows a file of
        // about 1.79 million bytes.
        const double ratio = static_cast<double>(2 * samples) / static_cast<double>(side.fileBytes);
        if (pattern.growth) {
            const double growth = 1 / ratio;
            report.Add({std::string("pattern=") + pattern.name + ": file / samples",
                        FormatRatio(growth), FormatRatio(pattern.target),
                        FormatRatio(growth / pattern.target), "<= 1.01 (growth)",
                        growth <= pattern.target});
        } else {
            report.Add({std::string("pattern=") + pattern.name + ": samples / file",
                        FormatRatio(ratio) + "x", FormatRatio(pattern.target) + "x",
                        FormatRatio(ratio / pattern.target), ">= 1", ratio >= pattern.target});
        }
    }
}

void MeasurePaced(const BenchOptions& options, Report& report) {
    const uint64_t samples = options.pacedSamples;
    std::vector<double> raw, compressed;
    for (int run = 0; run < options.runs; ++run) {
        // In turn, the order changing from run to run.
        for (const bool compress : {run % 2 == 0, run % 2 != 0}) {
            const Side side = Run(options, "pattern=uart,end=never", samples, compress, report);
            if (side.fileBytes == 0) return;
            (compress ? compressed : raw)
                .push_back(side.outcome.cpuSeconds / side.outcome.wallSeconds);
        }
    }
    // CPU time sums all threads, so compression done on another thread counts too. Medians of
    // 0.050 and 0.035 give 0.015, which is 1.5 points and 0.75 of the target.
    const double points = Median(compressed) - Median(raw);
    report.Add({"paced 8 MHz, CPU / wall, compressed", Points(Median(compressed)),
                Points(Median(raw)) + " raw", "-", "-", std::nullopt});
    report.Add({"  compressed - raw", Points(points), Points(kPacedCpuPoints),
                FormatRatio(points / kPacedCpuPoints), "<= 2 points", points <= kPacedCpuPoints});
}

void MeasureUnpaced(const BenchOptions& options, Report& report) {
    const uint64_t samples = options.streamSamples;
    std::vector<double> shares;
    std::vector<double> rawRates, compressedRates;
    for (int run = 0; run < options.runs; ++run) {
        // Index 0 is raw and 1 compressed, whichever ran first.
        double rate[2] = {0, 0};
        for (const bool compress : {run % 2 == 0, run % 2 != 0}) {
            // A pause before each run, outside the timed part, gives the machine time to settle
            // after the one before.
            std::this_thread::sleep_for(std::chrono::seconds(2));
            const Side side = Run(options, "unpaced,end=never", samples, compress, report);
            if (side.fileBytes == 0) return;
            rate[compress ? 1 : 0] = static_cast<double>(samples) / side.outcome.wallSeconds;
        }
        rawRates.push_back(rate[0]);
        compressedRates.push_back(rate[1]);
        // Compared within the pair, run close together, so a slow drift of the machine touches
        // both sides alike. The median is then taken over these shares, not over the rates: 60
        // against 100 is 0.6 and meets the target of 0.5.
        shares.push_back(rate[1] / rate[0]);
    }
    const double share = Median(shares);
    report.Add({"unpaced counter, compressed", FormatRate(Median(compressedRates)),
                FormatRate(Median(rawRates)) + " raw", FormatRatio(share / kUnpacedShareTarget),
                ">= 0.5 of raw", share >= kUnpacedShareTarget});
    report.Note("compressed / raw run by run: " + FormatList(shares));
}

void MeasureRanges(const BenchOptions& options, Report& report) {
    const uint64_t samples = uint64_t{1} << 28;  // 512 MiB of samples
    const Side side = Run(options, "unpaced,end=never,pattern=uart", samples, true, report);
    if (side.fileBytes == 0) return;
    // Must be the file of the Run just above, as another Run would delete it.
    const std::string path = options.workDir + "/compression/run.cap.zst";
    SeekableZstdReader reader;
    if (const std::string problem = reader.Open(path); !problem.empty())
        return report.Failed(problem);
    std::vector<uint16_t> block(kRangeSamples);
    // A fixed seed, so the places read repeat from one benchmark run to the next.
    std::mt19937_64 random(42);
    // Both ends are included, and the last start still leaves a full range before the end of the
    // capture.
    std::uniform_int_distribution<uint64_t> start(0, samples - kRangeSamples);
    // Warm: the file in the page cache.
    for (uint64_t at = 0; at + kRangeSamples <= samples; at += kRangeSamples)
        (void)reader.Read(2 * at, block.data(), 2 * kRangeSamples);
    std::vector<double> seconds;
    for (int k = 0; k < kRanges; ++k) {
        // Counted in samples, while the reader takes bytes, hence the doubling. The start need not
        // be a multiple of the range length.
        const uint64_t at = start(random);
        const auto begin = std::chrono::steady_clock::now();
        if (const std::string problem = reader.Read(2 * at, block.data(), 2 * kRangeSamples);
            !problem.empty())
            return report.Failed(problem);
        seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
    // One slow read among 200 hardly moves the median, so the worst gets a row of its own. seconds
    // is never empty here, since a failed read has returned already.
    const double worst = *std::max_element(seconds.begin(), seconds.end());
    report.Add({"1 Mi-sample range, median of 200", FormatSeconds(Median(seconds)),
                FormatSeconds(kRangeSecondsTarget),
                FormatRatio(Median(seconds) / kRangeSecondsTarget), "< 10 ms",
                Median(seconds) < kRangeSecondsTarget});
    report.Add({"  the slowest of them", FormatSeconds(worst), FormatSeconds(kRangeSecondsTarget),
                FormatRatio(worst / kRangeSecondsTarget), "< 10 ms", worst < kRangeSecondsTarget});
}

}  // namespace

void MeasureCompression(const BenchOptions& options, Report& report) {
    report.Section("11. Compressed captures: digirec --headless --stream --compress",
                   "the ratio on the simulated board's patterns (256 Mi samples each); CPU at "
                   "8 MHz (pattern=uart) and\n   samples per second unpaced (counter), each "
                   "beside the same run raw, in turn; ranges of a\n   compressed UART capture "
                   "read at random places on a warm cache");
    if (options.digirec.empty() || !fs::exists(options.digirec))
        return report.Skipped("digirec is not built (DIGIREC_GUI=OFF?)");
    // A failure in one of these does not stop those after it.
    MeasureRatios(options, report);
    MeasurePaced(options, report);
    MeasureUnpaced(options, report);
    MeasureRanges(options, report);
    std::error_code error;
    // Done last, because every measurement above uses the folder; an error in clearing up is
    // ignored.
    fs::remove_all(options.workDir + "/compression", error);
}

}  // namespace bench
