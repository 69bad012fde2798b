/*
 * Optionally repairs the run, then checks it, printing each finding to standard output behind the
 * capture file's name and turning the verdict into the exit status.
 */
#include "commands/VerifyCommand.h"

#include <cstdio>

#include "commands/CaptureVerifier.h"
#include "commands/RunRepair.h"

int VerifyCommand::Run(const VerifyOptions& options) {
    const char* name = options.captureFile.c_str();
    if (options.repair) {
        const RunRepair::Result repair = RunRepair::Run(options.captureFile);
        for (const std::string& line : repair.lines) std::printf("%s: %s\n", name, line.c_str());
        // A failed repair ends the command with status 1 before the check, so no verdict lines
        // follow.
        if (repair.failed) {
            std::printf("%s: NOT put right\n", name);
            std::fflush(stdout);
            return 1;
        }
    }
    const CaptureVerifier::Verdict verdict = CaptureVerifier::Check(options);
    for (const std::string& line : verdict.lines) std::printf("%s: %s\n", name, line.c_str());
    std::printf(verdict.Holds() ? "%s: all holds\n" : "%s: does NOT hold\n", name);
    std::fflush(stdout);
    return verdict.Holds() ? 0 : 1;
}
