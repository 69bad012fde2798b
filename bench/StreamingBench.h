#pragma once

#include <cstdint>
#include <string>

#include "BenchOptions.h"
#include "Report.h"

namespace bench {

//! Streaming (digirec --stream): a whole run on the unpaced simulated board, launch to exit,
//! beside the same run without its sidecar, the run held in memory and raw 1 MiB write()
//! calls of the same bytes to the same disk, in turn and in a changing order; the peak memory
//! of the runs; and the CPU share of a streamed run at the board's own pace (8 MHz), with two
//! of its parts done alone: a wake-up per frame and the writes. Then, on a warm page cache,
//! the streamed and the in-memory run ending at a sample count beside the memory's speed:
//! one thread filling frames from a few reused buffers and writing them (FrameWriteChild).
void MeasureStreaming(const BenchOptions& options, Report& report);

//! The soak: one streamed run at the board's own pace (8 MHz) for options.soakSeconds, its CPU
//! time (user and system, as shares of one core) and peak memory, its capture checked with
//! `digirec verify --counter`. Once, whatever options.runs says: it takes ten minutes.
void MeasureSoak(const BenchOptions& options, Report& report);

//! Child: bytes of the counter written to a new file at path in 1 MiB write() calls, all from
//! one 1 MiB buffer, timed from open to close; then the file is removed. Prints seconds.
int PieceWriteChild(const std::string& path, uint64_t bytes);
//! Child: two parts of a streamed run at the board's pace (8 MHz, 8192-sample frames) done
//! alone, each for seconds: waking once per frame, and writing 1 MiB to a new file at path
//! every 64 frames (then removed). Prints wakeups and writes: CPU time / wall time of each.
int PacedPartsChild(const std::string& path, int seconds);

}  // namespace bench
