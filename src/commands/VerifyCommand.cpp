#include "commands/VerifyCommand.h"

#include <cstdio>

#include "commands/CaptureVerifier.h"

int VerifyCommand::Run(const VerifyOptions& options) {
    const CaptureVerifier::Verdict verdict = CaptureVerifier::Check(options);
    const char* name = options.captureFile.c_str();
    for (const std::string& line : verdict.lines) std::printf("%s: %s\n", name, line.c_str());
    std::printf(verdict.Holds() ? "%s: all holds\n" : "%s: does NOT hold\n", name);
    std::fflush(stdout);
    return verdict.Holds() ? 0 : 1;
}
