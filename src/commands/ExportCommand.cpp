#include "commands/ExportCommand.h"

#include <cstdio>

int ExportCommand::Run(const ExportOptions&) {
    std::fputs("digirec: export is not built yet\n", stderr);
    return 2;
}
