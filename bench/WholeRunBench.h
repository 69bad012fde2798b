#pragma once

#include "BenchOptions.h"
#include "Report.h"

namespace bench {

//! The program as a user runs it, with no display: digirec --headless on the unpaced
//! simulated board from launch to exit, with its peak memory, beside the bound of filling
//! and writing the same bytes.
void MeasureWholeRun(const BenchOptions& options, Report& report);

//! The program at the simulated board's own pace (8 MHz, ten seconds): the CPU time it
//! takes per second of wall time.
void MeasurePacedRun(const BenchOptions& options, Report& report);

}  // namespace bench
