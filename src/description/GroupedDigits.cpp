#include "description/GroupedDigits.h"

#include <stdexcept>

std::string GroupDigits(int groupSize, std::string_view digits, char separator) {
    if (groupSize < 1) throw std::invalid_argument("GroupDigits: group size below 1");
    const auto size = static_cast<size_t>(groupSize);
    // Built front to back into a fresh string: inserting into the digits themselves reads to
    // g++ 12 at -O3 as a copy that may overlap itself (-Wrestrict).
    std::string grouped;
    grouped.reserve(digits.size() + digits.size() / size);
    for (size_t k = 0; k < digits.size(); ++k) {
        if (k > 0 && (digits.size() - k) % size == 0) grouped += separator;
        grouped += digits[k];
    }
    return grouped;
}
