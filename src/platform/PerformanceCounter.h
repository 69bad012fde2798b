#pragma once

#include <cstdint>

namespace platform {

//! The high-resolution counter, in ticks of QueryPerformanceFrequency(). On Linux it is the
//! monotonic clock scaled to 10 MHz, the usual Windows figure, so a 32-bit tick count covers
//! about seven minutes there too.
int64_t QueryPerformanceCounter();
int64_t QueryPerformanceFrequency();

}  // namespace platform
