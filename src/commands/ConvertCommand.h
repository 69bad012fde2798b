#pragma once

#include "commands/ConvertOptions.h"

//! `digirec compress CAPTURE_FILE` writes CAPTURE_FILE.zst, the capture in zstd's seekable
//! format; `digirec decompress CAPTURE_FILE.zst` writes the raw CAPTURE_FILE back. Each writes
//! the sidecar beside what it makes, and checks what it made both ways (its samples read back
//! against the source's, and the source's against its sidecar) before it says done. The
//! source is kept; a file already at the target's name is never replaced.
class ConvertCommand {
public:
    //! Exit status: 0 converted and checked, 1 it could not be (it says why), 2 a usage error.
    static int Run(const ConvertOptions& options);
};
