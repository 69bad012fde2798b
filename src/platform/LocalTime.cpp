/*
 * Converts a time point to whole seconds, then to local calendar fields, and prints them
 * zero-padded: 19 characters for a four-digit year.
 */
#include "platform/LocalTime.h"

#include <ctime>

namespace platform {

std::string LocalTimeForFileName(std::chrono::system_clock::time_point moment) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
    std::tm local{};
#ifdef _WIN32
    ::localtime_s(&local, &seconds);
#else
    ::localtime_r(&seconds, &local);
#endif
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S", &local);
    return text;
}

}  // namespace platform
