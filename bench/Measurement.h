#pragma once

#include <map>
#include <string>
#include <vector>

#include "BenchOptions.h"
#include "ChildProcess.h"

namespace bench {

//! One measurement, made by a child of this program (digirec_bench --child NAME ARGS...):
//! the figures it printed and what the child cost as a whole.
struct Measurement {
    ChildOutcome outcome;
    std::map<std::string, double> figures;

    //! Runs the child and waits for it.
    static Measurement Run(const BenchOptions& options, const std::vector<std::string>& childArgs);

    bool Succeeded() const { return outcome.Succeeded(); }
    //! A figure the child printed; 0 when it printed none of that name.
    double Figure(const std::string& name) const;
};

}  // namespace bench
