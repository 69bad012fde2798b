#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/ActivityColumns.h"
#include "export/CaptureReader.h"
#include "export/ChannelActivity.h"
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
};
