// digirec_summary_pass_bench: where the time of the summary made while a streamed run writes
// goes. The simulated board's counter (the summary's worst case: D0 changes at every sample)
// and random samples, in memory, taken a mebibyte at a time as the writer takes them, each
// mebibyte still in the processor's cache from a copy as the write into the page cache leaves
// it; in samples a second of processor time on one core, beside the copy itself.
//
// Usage: digirec_summary_pass_bench [--samples N] [--runs N]

#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "CaptureBench.h"
#include "CounterPattern.h"
#include "Report.h"
#include "description/ChannelActivity.h"
#include "description/SummaryBuilder.h"
#include "description/Xxh3Checksum.h"

namespace {

constexpr size_t kBatch = size_t{1} << 19;  //!< Samples the writer takes at once: 1 MiB

double CpuSeconds(const std::function<void()>& work) {
    const std::clock_t start = std::clock();
    work();
    return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

//! Each batch of samples copied (as into the page cache), then given to pass.
void Batches(const std::vector<uint16_t>& samples, std::vector<uint16_t>& copy,
             const std::function<void(const uint16_t*, size_t)>& pass) {
    for (size_t at = 0; at < samples.size(); at += kBatch) {
        const size_t count = std::min(kBatch, samples.size() - at);
        std::memcpy(copy.data(), samples.data() + at, 2 * count);
        if (pass) pass(samples.data() + at, count);
    }
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const bench::CaptureBench options =
            bench::CaptureBench::Parse(argc, argv, uint64_t{1} << 27);
        std::vector<uint16_t> counter(options.samples);
        bench::FillCounter(counter.data(), 0, counter.size());
        std::vector<uint16_t> random(options.samples);
        std::mt19937 generator(7);
        for (uint16_t& sample : random) sample = static_cast<uint16_t>(generator());
        std::vector<uint16_t> copy(kBatch);

        Xxh3Checksum checksum;
        SummaryBuilder builder;
        ChannelActivity activity;
        struct Pass {
            std::string name;
            std::function<void(const uint16_t*, size_t)> run;
        };
        const std::vector<Pass> passes = {
            {"the copy alone", {}},
            {"checksum", [&](const uint16_t* s, size_t n) { checksum.Update(s, 2 * n); }},
            {"ChannelActivity::Feed",
             [&](const uint16_t* s, size_t n) {
                 activity.Feed({s, n});
             }},
            {"SummaryBuilder::Update", [&](const uint16_t* s, size_t n) { builder.Update(s, n); }},
        };
        bench::Report report;
        report.Title("digirec summary pass benchmark: " + std::to_string(options.samples) +
                     " samples in batches of " + std::to_string(kBatch) + ", " +
                     std::to_string(options.runs) + " runs side by side, medians of CPU time");
        for (const auto& [name, samples] :
             {std::pair{"counter", &counter}, std::pair{"random", &random}}) {
            std::vector<std::vector<double>> seconds(passes.size());
            for (int run = 0; run < options.runs; ++run) {
                for (size_t k = 0; k < passes.size(); ++k) {
                    seconds[k].push_back(
                        CpuSeconds([&] { Batches(*samples, copy, passes[k].run); }));
                    builder.Finish();
                }
            }
            report.Section(std::string(name), "copy + pass; the pass alone beside the copy");
            const double count = static_cast<double>(options.samples);
            const double copyOnly = bench::Median(seconds[0]);
            for (size_t k = 0; k < passes.size(); ++k) {
                const double total = bench::Median(seconds[k]);
                const double pass = std::max(total - copyOnly, 1e-9);
                report.Add({passes[k].name + ", copy + pass", bench::FormatRate(count / total),
                            k == 0 ? "-" : bench::FormatRate(count / pass),
                            bench::FormatRatio(pass / copyOnly), "-", std::nullopt});
            }
        }
        report.Summary();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr,
                     "digirec_summary_pass_bench: %s\nusage: digirec_summary_pass_bench "
                     "[--samples N] [--runs N]\n",
                     error.what());
        return 2;
    }
}
