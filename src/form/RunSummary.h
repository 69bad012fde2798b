#pragma once

#include <string>
#include <vector>

#include "record/RunRecord.h"

//! The lines that close a run without a window, on standard error: what the file holds and how
//! fast it came, what was lost and why the run stopped, and where the sidecar is (sidecar
//! empty: none was written).
std::vector<std::string> RunSummaryLines(const RunRecord& record, const std::string& captureFile,
                                         const std::string& sidecar);

//! Whether the run lost frames of its capture: failed reads before the stop, odd byte counts,
//! frames a failing file could not take, a board that stopped delivering. The exit status,
//! the window's outcome and the closing lines all follow this one answer.
bool RunLostFrames(const RunRecord& record);
