#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bench {

//! What the benchmarks of the commands on a capture (export, inspect) are told: how large a
//! counter capture to write, how many runs, where.
struct CaptureBench {
    uint64_t samples = 0;
    int runs = 5;
    std::string workDir = "bench-work";

    //! Reads --samples N, --runs N and --work-dir DIR; samples starts at defaultSamples.
    //! Throws std::invalid_argument for anything else.
    static CaptureBench Parse(int argc, char** argv, uint64_t defaultSamples);

    //! Writes samples of the simulated board's counter to path.
    static void WriteCounter(const std::string& path, uint64_t samples);
    //! Reads the whole capture at path as the commands do, in blocks of blockSamples, touching
    //! every sample: what reading alone costs.
    static void ReadRaw(const std::string& path, size_t blockSamples);
};

}  // namespace bench
