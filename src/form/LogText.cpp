/*
 * Small text helpers that build their result from the arguments alone and keep no state.
 */
#include "form/LogText.h"

#include <cstdio>
#include <vector>

std::string Substitute(std::string_view pattern, std::initializer_list<std::string> arguments) {
    const std::vector<std::string> args(arguments);
    std::string result;
    for (size_t k = 0; k < pattern.size(); ++k) {
        const char next = k + 1 < pattern.size() ? pattern[k + 1] : '\0';
        // Inserted text is not scanned again, so a "%2" inside an argument stays as it is. A
        // marker with no argument is copied through: given one argument, "%1 of %2" keeps its
        // "%2".
        if (pattern[k] == '%' && next >= '1' && next <= '9' &&
            static_cast<size_t>(next - '1') < args.size()) {
            result += args[static_cast<size_t>(next - '1')];
            ++k;
        } else {
            result += pattern[k];
        }
    }
    return result;
}

std::string SecondsText(uint32_t milliseconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", milliseconds / 1000.0);
    std::string seconds = text;
    // Tested after rounding, so 1960 ms becomes "2.0" and then "2".
    if (seconds.ends_with(".0")) seconds.resize(seconds.size() - 2);
    return seconds;
}

std::string BinaryBytesText(uint64_t bytes) {
    constexpr double kMiB = 1024.0 * 1024.0;
    const double mib = static_cast<double>(bytes) / kMiB;
    char text[32];
    if (mib >= 1024.0) {
        std::snprintf(text, sizeof text, "%.1f GiB", mib / 1024.0);
    } else {
        std::snprintf(text, sizeof text, "%.0f MiB", mib);
    }
    return text;
}

std::string FileNameOf(const std::string& path) {
    // Either separator counts; a path that ends in one gives an empty name.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
