#pragma once

#include <cstdint>
#include <string>
#include <string_view>

//! digits with separator between groups of groupSize characters, counted from the right:
//! "1048576" gives "1 048 576". A leading minus counts as a character ("- 123").
//! Throws std::invalid_argument when groupSize is below 1.
std::string GroupDigits(int groupSize, std::string_view digits, char separator = ' ');

//! n with its thousands separated by commas ("1,589,248"), as people read long counts.
inline std::string GroupedDigits(uint64_t n) {
    return GroupDigits(3, std::to_string(n), ',');
}
