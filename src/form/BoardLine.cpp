/*
 * Builds one board's line by appending to a string; only the product id needs a buffer, for its
 * zero-padded hex.
 */
#include "form/BoardLine.h"

#include <array>
#include <cstdio>

std::string BoardLine(const DetectedBoard& board) {
    std::array<char, 16> hex{};
    std::snprintf(hex.data(), hex.size(), "%04X", static_cast<unsigned>(board.identity.pid));
    std::string line = std::to_string(board.index);
    line += ": ";
    line += board.identity.name;
    line += '[';
    line += hex.data();
    line += ']';
    return line;
}
