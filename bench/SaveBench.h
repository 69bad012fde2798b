#pragma once

#include <cstdint>
#include <string>

#include "BenchOptions.h"
#include "Report.h"

namespace bench {

//! Saving: a capture written as the collector writes it (frame by frame from the pool's
//! buffers, progress messages included) beside a raw sequential write of the same bytes in
//! 1 MiB writes, to the same disk, with and without fsync.
void MeasureSave(const BenchOptions& options, Report& report);

//! Child: makes bytes worth of frames in a FramePool and the same bytes in one large-page
//! region, then times, runs times each with and without fsync, creating the file, writing it
//! with WriteCapture and closing it, beside a plain write of the region in 1 MiB pieces.
//! Prints collector.SYNC.RUN and raw.SYNC.RUN, in seconds.
int SaveChild(const std::string& path, uint64_t bytes, int runs);
//! Child: a plain write of bytes of the counter from one large-page region in 1 MiB pieces,
//! timed from open to close. Prints seconds.
int RawWriteChild(const std::string& path, uint64_t bytes);

}  // namespace bench
