#pragma once

#include "commands/VerifyOptions.h"

//! `digirec verify CAPTURE_FILE`: checks a capture file against its sidecar and says in plain
//! words what holds and what does not.
class VerifyCommand {
public:
    //! Exit status: 0 everything holds, 1 something does not, 2 a usage error.
    static int Run(const VerifyOptions& options);
};
