#pragma once

#include "commands/InspectOptions.h"

//! `digirec inspect CAPTURE_FILE`: what each channel did, in one pass over the capture (or a
//! range of it) in constant memory: a table, or JSON, and on request a picture (PNG).
class InspectCommand {
public:
    //! Exit status: 0 done, 1 the capture could not be read or the picture not written, 2 a
    //! usage error.
    static int Run(const InspectOptions& options);
};
