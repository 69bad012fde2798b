#pragma once

#include "BenchOptions.h"
#include "Report.h"

namespace bench {

//! Compressed captures (digirec --compress): the compression ratio of streamed runs of the
//! simulated board's UART, PWM and random patterns; a streamed run at the board's own pace
//! (8 MHz) compressed beside the same run raw, CPU time over wall time of each, in turn; the
//! unpaced streamed run compressed beside it raw, samples per second of each, in turn; and
//! 1 Mi-sample ranges read at random places of a compressed capture on a warm cache.
void MeasureCompression(const BenchOptions& options, Report& report);

}  // namespace bench
