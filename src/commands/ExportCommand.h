#pragma once

#include "commands/ExportOptions.h"

//! `digirec export CAPTURE_FILE --vcd OUT.vcd | --sr OUT.sr`: writes a capture in a format the
//! common waveform viewers open.
class ExportCommand {
public:
    //! Exit status: 0 written, 1 it could not be, 2 a usage error.
    static int Run(const ExportOptions& options);
};
