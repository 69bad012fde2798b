#pragma once

#include <cstdint>
#include <string>

#include "BenchOptions.h"
#include "Report.h"

namespace bench {

//! Streaming (digirec --stream): a whole run on the unpaced simulated board, launch to exit,
//! beside the same run held in memory and a raw 1 MiB write() of the same bytes to the same
//! disk, in turn and in a changing order; the peak memory of both runs; and the CPU share of a
//! streamed run at the board's own pace (8 MHz).
void MeasureStreaming(const BenchOptions& options, Report& report);

//! Child: bytes of the counter written to a new file at path in 1 MiB write() calls, all from
//! one 1 MiB buffer, timed from open to close; then the file is removed. Prints seconds.
int PieceWriteChild(const std::string& path, uint64_t bytes);

}  // namespace bench
