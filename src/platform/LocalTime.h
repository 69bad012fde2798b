#pragma once

#include <chrono>
#include <string>

namespace platform {

//! A moment in the local time zone, to the second, as a file name may hold it on every system:
//! "2026-12-16_17-40-05".
std::string LocalTimeForFileName(std::chrono::system_clock::time_point moment);

}  // namespace platform
