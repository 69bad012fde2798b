#pragma once

#include <cstdint>
#include <string>

//! n with its thousands separated by commas ("1,589,248"), as people read long counts.
inline std::string GroupedDigits(uint64_t n) {
    // Built into a fresh string rather than by inserting commas into the digits: g++ 12 at -O3
    // takes an insert into the same string for a copy that may overlap itself (-Wrestrict).
    const std::string digits = std::to_string(n);
    std::string grouped;
    grouped.reserve(digits.size() + digits.size() / 3);
    for (size_t k = 0; k < digits.size(); ++k) {
        if (k > 0 && (digits.size() - k) % 3 == 0) grouped += ',';  // three digits remain
        grouped += digits[k];
    }
    return grouped;
}
