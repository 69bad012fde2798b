#pragma once

#include <cstdint>
#include <set>
#include <string>

namespace bench {

//! What the driver measures and where; from its command line (see Usage()).
struct BenchOptions {
    static constexpr int LastSection = 12;
    int runs = 5;                                  //!< Repetitions of every measurement
    uint32_t pipelineFrames = 100'000;             //!< Frames through the pipeline
    uint64_t saveBytes = uint64_t{2} << 30;        //!< Size of the saved capture
    uint64_t wholeRunSamples = uint64_t{1} << 28;  //!< End of transmission, unpaced run
    uint64_t pacedSamples = 80'000'000;            //!< End of transmission, 8 MHz run
    uint64_t streamSamples = uint64_t{1} << 29;    //!< End of transmission, streamed run
    uint64_t soakSeconds = 600;                    //!< Length of the paced streamed soak
    uint64_t summaryGiB = 16;                      //!< The capture inspect reads its summary of
    uint64_t waitSeconds = 600;                    //!< Length of the wait for a trigger
    uint64_t readerSeconds = 240;                  //!< Length of the run with a slow reader
    std::string workDir = "bench-work";            //!< Files go here: the disk under test
    std::string digirec;                           //!< The program; empty when not built
    std::string self;                              //!< This program, for its children
    //! The soaks (6, 8), the wait for a trigger (10) and the slow events reader (12) take
    //! minutes and hours: only when asked for.
    std::set<int> sections{1, 2, 3, 4, 5, 7, 11};
    bool help = false;

    //! Throws std::invalid_argument for an unknown option or a bad value.
    static BenchOptions Parse(int argc, char** argv);
    static std::string Usage();
};

}  // namespace bench
