/*
 * Formats a clock time as ISO 8601 UTC text by splitting it into whole seconds for the calendar
 * fields and a millisecond remainder.
 */
#include "platform/UtcTime.h"

#include <cstdio>
#include <ctime>

namespace platform {

std::string UtcTimeText(std::chrono::system_clock::time_point moment) {
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<milliseconds>(moment.time_since_epoch());
    const std::time_t seconds = static_cast<std::time_t>(duration_cast<std::chrono::seconds>(sinceEpoch).count());
    // 1500 ms after the epoch leaves 500 here beside 1 whole second, printed as 00:00:01.500.
    const auto millis = static_cast<int>(sinceEpoch.count() % 1000);
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &seconds);
#else
    gmtime_r(&seconds, &utc);
#endif
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
    return text;
}

}  // namespace platform
