#pragma once

#include <chrono>
#include <string>

namespace platform {

//! A moment as ISO 8601 in UTC with milliseconds, e.g. "2026-12-16T10:35:35.123Z".
std::string UtcTimeText(std::chrono::system_clock::time_point moment);

}  // namespace platform
