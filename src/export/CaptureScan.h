#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "description/ChannelActivity.h"
#include "export/ActivityColumns.h"
#include "export/CaptureReader.h"
#include "export/CaptureSummaries.h"
#include "export/SampleGap.h"

//! One pass over samples first to first + count - 1 of a capture: every sample into a
//! ChannelActivity, broken at the gaps (positioned from first, as GapList gives them), and,
//! when columns are given, each column's share into them, the gaps marked. Reads in blocks,
//! in constant memory.
class CaptureScan {
public:
    //! Empty, or why the capture could not be read.
    static std::string Run(CaptureReader& capture, uint64_t first, uint64_t count,
                           const std::vector<SampleGap>& gaps, ChannelActivity& activity,
                           ActivityColumns* columns);

    //! The same pass, taking from the capture's summaries what they hold and reading samples
    //! only where none does: at the range's edges, at its gaps and (with columns) at the
    //! columns' edges, and in files without a summary. The figures come out as Run() gives
    //! them. With columns, only what the columns take is kept right in activity (its edges
    //! and samples high), so that the finest counts can be used: a second pass without
    //! columns gives the figures.
    static std::string Summed(CaptureReader& capture, const CaptureSummaries& summaries,
                              uint64_t first, uint64_t count, const std::vector<SampleGap>& gaps,
                              ChannelActivity& activity, ActivityColumns* columns);
};
