/*
 * Supplies a tick counter and its rate; the difference of two readings divided by the rate gives
 * seconds. A single reading has no calendar meaning.
 */
#include "platform/PerformanceCounter.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

namespace platform {

#ifdef _WIN32
int64_t QueryPerformanceCounter() {
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return now.QuadPart;
}

int64_t QueryPerformanceFrequency() {
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}
#else
namespace {
constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kNanosecondsPerTick = 1'000'000'000 / kTicksPerSecond;
}  // namespace

int64_t QueryPerformanceCounter() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Whole ticks only: 2 s and 345 ns give 20,000,000 + 3 = 20,000,003.
    return static_cast<int64_t>(now.tv_sec) * kTicksPerSecond + now.tv_nsec / kNanosecondsPerTick;
}

int64_t QueryPerformanceFrequency() { return kTicksPerSecond; }
#endif

}  // namespace platform
