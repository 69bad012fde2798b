#pragma once

#include "BenchOptions.h"
#include "Report.h"

namespace bench {

//! A paced run that writes its events (--events) into a small pipe whose reader takes one
//! line's worth every five seconds, far slower than the run's progress comes: no frame may be
//! lost for it, progress lines are left out and counted, and the stop still arrives.
void MeasureSlowEventsReader(const BenchOptions& options, Report& report);

}  // namespace bench
