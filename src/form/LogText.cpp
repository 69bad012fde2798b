#include "form/LogText.h"

#include <cstdio>
#include <vector>

std::string Substitute(std::string_view pattern, std::initializer_list<std::string> arguments) {
    const std::vector<std::string> args(arguments);
    std::string result;
    for (size_t k = 0; k < pattern.size(); ++k) {
        const char next = k + 1 < pattern.size() ? pattern[k + 1] : '\0';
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
    if (seconds.ends_with(".0")) seconds.resize(seconds.size() - 2);
    return seconds;
}
