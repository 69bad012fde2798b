#pragma once

#include <cstdint>
#include <string>

//! n with its thousands separated by commas ("1,589,248"), as people read long counts.
inline std::string GroupedDigits(uint64_t n) {
    std::string digits = std::to_string(n);
    for (auto at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<size_t>(at), ",");
    }
    return digits;
}
