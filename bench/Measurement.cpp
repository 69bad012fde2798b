/*
 * Starts options.self again with --child, waits for it to end and reads the figures it printed.
 */
#include "Measurement.h"

#include "ChildFigures.h"

namespace bench {

Measurement Measurement::Run(const BenchOptions& options,
                             const std::vector<std::string>& childArgs) {
    std::vector<std::string> argv{options.self, "--child"};
    argv.insert(argv.end(), childArgs.begin(), childArgs.end());
    ChildProcess::Options childOptions;
    childOptions.scratchDir = options.workDir;
    Measurement measurement;
    measurement.outcome = ChildProcess::Run(argv, childOptions);
    // Parsed even after a failed child, so callers ask Succeeded() before they use Figure(), where
    // a missing name reads as 0.
    measurement.figures = ParseFigures(measurement.outcome.out);
    return measurement;
}

double Measurement::Figure(const std::string& name) const {
    const auto found = figures.find(name);
    return found == figures.end() ? 0 : found->second;
}

}  // namespace bench
