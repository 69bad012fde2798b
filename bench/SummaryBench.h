#pragma once

#include "BenchOptions.h"
#include "Report.h"

namespace bench {

//! The summary written beside each capture: what it costs a streamed run on the unpaced
//! simulated board (the same run without a sidecar, which makes none, beside it in turn), its
//! size against the capture's, and digirec inspect (its table, and its picture) on a large
//! capture of pattern=uart segments with their summaries, beside the same inspect reading a
//! range of every sample (no summary), and the first inspect that makes a summary.
void MeasureSummary(const BenchOptions& options, Report& report);

}  // namespace bench
