#pragma once

#include <string>
#include <vector>

#include "description/RunRecord.h"

//! The lines that close a run without a window, on standard error: what the file holds and how
//! fast it came, what was lost and why the run stopped, and where the sidecar is (sidecar
//! empty: none was written).
std::vector<std::string> RunSummaryLines(const RunRecord& record, const std::string& captureFile,
                                         const std::string& sidecar);
