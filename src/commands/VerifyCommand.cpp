#include "commands/VerifyCommand.h"

#include <cstdio>

int VerifyCommand::Run(const VerifyOptions&) {
    std::fputs("digirec: verify is not built yet\n", stderr);
    return 2;
}
