/*
 * Gives the benchmarks of capture commands their options, their input file and a baseline. Parse
 * settles the size, the runs and the folder; WriteCounter makes a capture of that size, and
 * ReadRaw reads a capture through CaptureReader with almost no work per sample.
 */
#include "CaptureBench.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "CounterPattern.h"
#include "export/CaptureReader.h"

namespace bench {

CaptureBench CaptureBench::Parse(int argc, char** argv, uint64_t defaultSamples) {
    CaptureBench options;
    options.samples = defaultSamples;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        // Every option here takes a value, so a lone last argument is refused before its name is
        // checked.
        if (i + 1 >= argc) throw std::invalid_argument(name + " needs a value");
        const std::string value = argv[++i];
        if (name == "--samples") {
            options.samples = std::stoull(value);
        } else if (name == "--runs") {
            options.runs = std::stoi(value);
        } else if (name == "--work-dir") {
            options.workDir = value;
        } else {
            throw std::invalid_argument("unknown option " + name);
        }
    }
    if (options.samples == 0 || options.runs < 1) throw std::invalid_argument("nothing to measure");
    return options;
}

void CaptureBench::WriteCounter(const std::string& path, uint64_t samples) {
    std::ofstream out(path, std::ios::binary);
    std::vector<uint16_t> block(1 << 16);
    for (uint64_t done = 0; done < samples; done += block.size()) {
        FillCounter(block.data(), done, block.size());
        // The last block may be cut short: 70000 samples are written as 65536 and then 4464, at
        // two bytes each.
        const auto count =
            static_cast<std::streamsize>(std::min<uint64_t>(block.size(), samples - done));
        out.write(reinterpret_cast<const char*>(block.data()), 2 * count);
    }
    if (!out) throw std::runtime_error("cannot write " + path);
}

void CaptureBench::ReadRaw(const std::string& path, size_t blockSamples) {
    CaptureReader capture;
    if (std::string problem = capture.Open(path); !problem.empty())
        throw std::runtime_error(problem);
    std::vector<uint16_t> block(blockSamples);
    // Unsigned, so the sum may wrap without harm.
    uint32_t sum = 0;
    while (const size_t got = capture.Read(block))
        for (size_t i = 0; i < got; ++i) sum += block[i];
    // Read gives 0 to end the loop, so a read that failed is told from the end of the capture only
    // here.
    if (!capture.Problem().empty()) throw std::runtime_error(capture.Problem());
    // Keeps the sum alive, so that the loop is not optimised away.
    if (sum == 1) std::fputs("", stdout);
}

}  // namespace bench
