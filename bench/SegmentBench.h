#pragma once

#include "BenchOptions.h"
#include "Report.h"

namespace bench {

//! Runs in segments (digirec --split 1GiB): a streamed run on the unpaced simulated board split
//! every gibibyte beside the same run unsplit, in turn and in a changing order, each after a
//! pause: samples per second of each and the ratio run by run; the split run's peak memory.
void MeasureSegments(const BenchOptions& options, Report& report);

//! The soak of a run in segments: 10^11 samples on the unpaced simulated board with
//! --split 1GiB --keep 4, the disk use of its files looked at every second (never above
//! 5 GiB), its peak memory, every kept segment's counter, and the index listing every segment
//! made and let go. Once, whatever options.runs says: it writes 200 GB.
void MeasureSegmentSoak(const BenchOptions& options, Report& report);

}  // namespace bench
