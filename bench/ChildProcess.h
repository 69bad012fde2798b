#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

//! How a child process ended, what it printed and what it cost.
struct ChildOutcome {
    bool timedOut = false;
    int exitCode = -1;          //!< -1 when it did not exit on its own
    int signal = 0;             //!< The signal that ended it, if one did
    double wallSeconds = 0;     //!< From just before it was started to its end
    double cpuSeconds = 0;      //!< User plus system time of all its threads
    double userSeconds = 0;     //!< Of which in the program itself
    double systemSeconds = 0;   //!< Of which in the kernel on its behalf
    uint64_t peakRssBytes = 0;  //!< Its own peak resident memory
    std::string out;
    std::string err;

    bool Succeeded() const { return exitCode == 0; }
    //! "exit status 1", "killed by signal 11", "timed out"; with the last lines of stderr.
    std::string Describe() const;
};

//! Runs a program as a child process and waits for it. The peak memory comes from the
//! child's own resource usage (wait4), so every measurement that reports memory runs in a
//! child of its own, started from this small driver.
class ChildProcess {
public:
    struct Options {
        std::vector<std::string> unsetEnvironment;  //!< Variables the child must not see
        std::chrono::seconds limit{900};            //!< Killed after this long
        std::string scratchDir = ".";               //!< Where its output is kept meanwhile
        //! Sent SIGINT (a user's Ctrl+C) after this long, for a run that ends only when told;
        //! 0: never.
        std::chrono::seconds interruptAfter{0};
        //! When given, its resident memory once a second while it runs, in bytes.
        std::vector<uint64_t>* residentEachSecond = nullptr;
    };

    static ChildOutcome Run(const std::vector<std::string>& argv, const Options& options);
};

}  // namespace bench
