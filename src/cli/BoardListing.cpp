/*
 * Asks the device library for its boards anew on each call and turns the result into text: a
 * listing as lines or JSON, or the message of an exception when a requested index is missing.
 */
#include "cli/BoardListing.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "device/BoardDetection.h"
#include "device/DeviceLibrary.h"
#include "form/BoardLine.h"

namespace {

// Pads to at least four digits: 0xD10 gives "0x0D10". Even eight digits fit the buffer.
std::string HexId(uint32_t pid) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(pid));
    return text;
}

}  // namespace

std::string BoardListing::Text(DeviceLibrary& library, bool json) {
    const std::vector<DetectedBoard> boards = DetectBoards(library);
    if (json) {
        // The ordered type keeps the keys as inserted; starting from array() makes no boards print
        // as [] rather than null.
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const DetectedBoard& board : boards) {
            list.push_back({{"index", board.index},
                            {"name", board.identity.name},
                            {"product_id", HexId(board.identity.pid)}});
        }
        // A board's name may hold any bytes: an invalid UTF-8 sequence is replaced.
        return list.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    }
    std::string text;
    for (const DetectedBoard& board : boards) {
        text += BoardLine(board) + "\n";
    }
    return text;
}

void BoardListing::CheckPresent(DeviceLibrary& library, int32_t index) {
    const std::vector<DetectedBoard> boards = DetectBoards(library);
    std::string present;
    for (const DetectedBoard& board : boards) {
        // The names gathered so far are dropped on a match; they serve only the message, such as
        // "there is no board 3; boards present: 0 (A), 1 (B)".
        if (static_cast<int32_t>(board.index) == index) return;
        present += present.empty() ? "" : ", ";
        present += std::to_string(board.index) + " (" + board.identity.name + ")";
    }
    const std::string there = "there is no board " + std::to_string(index);
    throw std::invalid_argument(present.empty() ? there + ", and no board is present"
                                                : there + "; boards present: " + present);
}
