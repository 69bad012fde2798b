// digirec_inspect_bench: how fast `digirec inspect` goes through a capture, beside how fast the
// same file is only read. It writes a capture of the simulated board's 16-bit counter (the
// worst case for inspect: D0 changes at every sample) into the work folder and reads it once
// untimed, so that it sits in the page cache; each run then reads it raw (the blocks inspect
// reads, every sample touched), inspects it (every channel's figures), and inspects it with
// the columns of a 1600-pixel picture, side by side. The medians of the runs are printed in
// bytes of the capture a second, with the ratios to the raw read.
//
// Usage: digirec_inspect_bench [--samples N] [--runs N] [--work-dir DIR]

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "CaptureBench.h"
#include "Report.h"
#include "ScopedPath.h"
#include "description/ChannelActivity.h"
#include "export/ActivityColumns.h"
#include "export/ActivityPicture.h"
#include "export/CaptureReader.h"
#include "export/CaptureScan.h"

namespace {

//! The blocks inspect reads.
constexpr size_t kBlockSamples = size_t{1} << 18;

void Open(CaptureReader& capture, const std::string& path) {
    if (std::string problem = capture.Open(path); !problem.empty())
        throw std::runtime_error(problem);
}

//! What inspect does with the capture: one pass, every channel's figures; with a picture,
//! also its columns.
void Inspect(const std::string& path, bool picture) {
    CaptureReader capture;
    Open(capture, path);
    ActivityColumns columns(capture.Samples(),
                            static_cast<size_t>(ActivityPicture::PlotWidth(1600)));
    ChannelActivity activity;
    if (std::string problem = CaptureScan::Run(capture, 0, capture.Samples(), {}, activity,
                                               picture ? &columns : nullptr);
        !problem.empty())
        throw std::runtime_error(problem);
    if (activity.Of(0).transitions != capture.Samples() - 1)
        throw std::runtime_error("inspect miscounted D0's transitions");
}

//! The wall time and the processor time of work, in seconds. The processor time shows what
//! the work costs when the machine is busy with others (a shared machine stretches the wall
//! time of all the measurements alike, so that their ratio still holds).
std::pair<double, double> Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    work();
    const double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), cpu};
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // 512 Mi samples: 1 GiB, 67 s at 8 MHz.
        const bench::CaptureBench options =
            bench::CaptureBench::Parse(argc, argv, uint64_t{1} << 29);
        std::filesystem::create_directories(options.workDir);
        const std::string folder = std::filesystem::canonical(options.workDir).string();
        const bench::ScopedPath capture(folder + "/inspect-counter.bin");
        bench::CaptureBench::WriteCounter(capture.Path(), options.samples);
        bench::CaptureBench::ReadRaw(capture.Path(), kBlockSamples);  // into the page cache

        struct Figure {
            std::string name;
            std::function<void()> work;
            std::vector<double> seconds;
            std::vector<double> cpuSeconds;
        };
        std::vector<Figure> figures = {
            {"raw read",
             [&] { bench::CaptureBench::ReadRaw(capture.Path(), kBlockSamples); },
             {},
             {}},
            {"inspect", [&] { Inspect(capture.Path(), false); }, {}, {}},
            {"inspect --png", [&] { Inspect(capture.Path(), true); }, {}, {}},
        };
        // Side by side in every run, so that a machine that slows down for a while slows all
        // of them alike.
        for (int run = 0; run < options.runs; ++run)
            for (Figure& figure : figures) {
                const auto [wall, cpu] = Seconds(figure.work);
                figure.seconds.push_back(wall);
                figure.cpuSeconds.push_back(cpu);
            }

        const double bytes = 2.0 * static_cast<double>(options.samples);
        auto rateOf = [&](const std::string& name, bool cpu) {
            for (const Figure& figure : figures)
                if (figure.name == name)
                    return bytes / bench::Median(cpu ? figure.cpuSeconds : figure.seconds);
            return 0.0;
        };
        auto rate = [&](const std::string& name) { return rateOf(name, false); };
        bench::Report report;
        report.Title("digirec inspect benchmark: a 16-bit counter capture of " +
                     std::to_string(options.samples) + " samples (" +
                     bench::FormatMiB(2 * options.samples) + "), in the page cache, " +
                     std::to_string(options.runs) + " runs side by side, medians");
        report.Section("Inspect", "work folder: " + folder);
        for (const char* name : {"inspect", "inspect --png"}) {
            bench::Report::Row row{std::string(name) + " / raw read",
                                   bench::FormatBytesPerSecond(rate(name)),
                                   bench::FormatBytesPerSecond(rate("raw read")),
                                   bench::FormatRatio(rate(name) / rate("raw read")),
                                   ">= 1 GB/s (aim: ratio 0.5)",
                                   rate(name) >= 1e9};
            report.Add(row);
        }
        for (const char* name : {"inspect", "inspect --png"}) {
            report.Add({std::string(name) + ", CPU time / raw read",
                        bench::FormatBytesPerSecond(rateOf(name, true)),
                        bench::FormatBytesPerSecond(rateOf("raw read", true)),
                        bench::FormatRatio(rateOf(name, true) / rateOf("raw read", true)),
                        "-",
                        {}});
        }
        for (const Figure& figure : figures) {
            report.Note(figure.name + " runs (s): " + bench::FormatList(figure.seconds) +
                        "; CPU (s): " + bench::FormatList(figure.cpuSeconds));
        }
        report.Summary();
        return report.ExitStatus();
    } catch (const std::exception& error) {
        std::fprintf(stderr,
                     "digirec_inspect_bench: %s\nusage: digirec_inspect_bench [--samples N] "
                     "[--runs N] [--work-dir DIR]\n",
                     error.what());
        return 2;
    }
}
