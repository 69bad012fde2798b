#pragma once

#include <cstdint>
#include <string>

#include "BenchOptions.h"
#include "BulkRegion.h"
#include "Report.h"

namespace bench {

//! The capture pipeline's capacity: the allocator, acquisition and collector threads of a
//! run against the unpaced simulated board, beside the bound of taking the same memory in
//! one populated region and filling it with the board's pattern on one thread.
void MeasurePipeline(const BenchOptions& options, Report& report);

//! Child: one run of frames frames on a simulated board with these settings, timed from the
//! first frame until the collector holds the last one. The file then goes to /dev/null,
//! outside the timed span.
int PipelineChild(const std::string& settings, uint32_t frames);
//! Child: maps bytes in one region (with MAP_POPULATE, or of large pages), zeroes it and
//! fills it with the counter, timed as a whole.
int BulkFillChild(uint64_t bytes, BulkRegion::Pages pages);

}  // namespace bench
