#pragma once

#include "BenchOptions.h"
#include "Report.h"

namespace bench {

//! A run that waits for a trigger that never comes, with a second of history, at the simulated
//! board's own pace (8 MHz): its resident memory second by second after its first, and its CPU
//! time beside a plain paced run of the same length, measured one after the other.
void MeasureTriggerWait(const BenchOptions& options, Report& report);

}  // namespace bench
