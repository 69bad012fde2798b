// digirec_trigger_bench: how fast a trigger condition is looked for in the samples of a run,
// beside a plain pass over the same memory. The samples are the simulated board's counter in
// frames of 8,192, in memory; each condition is looked for through all of them, in samples a
// second of processor time on one core. Once met in a frame, the looking goes on with the next
// frame, as a trigger that is armed again after each event would (an event keeps at least a
// frame): what is measured is the looking, not the finding, also for a level that stays met
// for thousands of samples.
//
// Usage: digirec_trigger_bench [--samples N] [--runs N]

#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <numeric>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "CaptureBench.h"
#include "CounterPattern.h"
#include "Report.h"
#include "capture/TriggerCondition.h"
#include "capture/TriggerScan.h"

namespace {

constexpr size_t kFrame = 8192;

//! The frames of samples where condition is met: how many.
uint64_t FramesMet(const std::vector<uint16_t>& samples, const TriggerCondition& condition) {
    uint64_t found = 0;
    for (size_t at = 0; at < samples.size(); at += kFrame) {
        // Armed again for each frame, as after an event.
        TriggerScan scan(condition);
        if (scan.Find({samples.data() + at, std::min(kFrame, samples.size() - at)})) ++found;
    }
    return found;
}

double CpuSeconds(const std::function<void()>& work) {
    const std::clock_t start = std::clock();
    work();
    return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // 256 Mi samples: 512 MiB, 33.6 s at 8 MHz.
        const bench::CaptureBench options =
            bench::CaptureBench::Parse(argc, argv, uint64_t{1} << 28);
        std::vector<uint16_t> samples(options.samples);
        bench::FillCounter(samples.data(), 0, samples.size());

        struct Figure {
            std::string condition;  //!< Empty: the plain pass
            double target;          //!< Samples a second
            std::vector<double> seconds;
        };
        std::vector<Figure> figures = {
            {"", 0, {}},
            {"D15=rise", 2e9, {}},
            {"D15=edge", 2e9, {}},
            {"D15=1", 2e9, {}},
            {"D15=1,D14=1,D13=1,D12=1", 2e9, {}},
            {"pattern=0xABCD", 2e9, {}},
            {"D10=pulse<100", 0.5e9, {}},
            {"D2=pulse>100", 0.5e9, {}},
        };
        volatile uint64_t sink = 0;
        for (int run = 0; run < options.runs; ++run)
            for (Figure& figure : figures) {
                figure.seconds.push_back(CpuSeconds([&] {
                    if (figure.condition.empty()) {
                        sink = std::accumulate(samples.begin(), samples.end(), uint64_t{0});
                    } else {
                        const TriggerCondition::Parsed parsed =
                            TriggerCondition::Parse(figure.condition);
                        sink = FramesMet(samples, *parsed.condition);
                    }
                }));
            }

        const double count = static_cast<double>(options.samples);
        const double plain = count / bench::Median(figures[0].seconds);
        bench::Report report;
        report.Title("digirec trigger benchmark: a 16-bit counter of " +
                     std::to_string(options.samples) + " samples in frames of 8192, in memory, " +
                     std::to_string(options.runs) + " runs side by side, medians of CPU time");
        report.Section("Trigger conditions", "beside a plain pass that adds every sample up");
        for (size_t k = 1; k < figures.size(); ++k) {
            const Figure& figure = figures[k];
            const double rate = count / bench::Median(figure.seconds);
            report.Add({figure.condition + " / plain pass", bench::FormatRate(rate),
                        bench::FormatRate(plain), bench::FormatRatio(rate / plain),
                        ">= " + bench::FormatRate(figure.target), rate >= figure.target});
        }
        for (const Figure& figure : figures) {
            report.Note((figure.condition.empty() ? "plain pass" : figure.condition) +
                        " runs (CPU s): " + bench::FormatList(figure.seconds));
        }
        report.Summary();
        return report.ExitStatus();
    } catch (const std::exception& error) {
        std::fprintf(stderr,
                     "digirec_trigger_bench: %s\nusage: digirec_trigger_bench "
                     "[--samples N] [--runs N]\n",
                     error.what());
        return 2;
    }
}
