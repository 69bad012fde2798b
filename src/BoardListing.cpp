/*
 * Turns the device library's bit mask of devices into a list of boards with their identities. Text
 * prints that list as JSON or as one line per board, while CheckPresent searches it for an index.
 * Both query the library afresh on each call.
 */
#include "BoardListing.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "device/BoardDetection.h"
#include "device/DeviceLibrary.h"

namespace {

struct Board {
    uint32_t index;
    BoardIdentity identity;
};

std::vector<Board> BoardsPresent(DeviceLibrary& library) {
    std::vector<Board> boards;
    uint32_t index = 0;
    // Bit n of the mask stands for board n: 0b101 gives boards 0 and 2, and the loop ends once no
    // set bits remain.
    for (uint32_t mask = library.GetDevices(); mask != 0; mask >>= 1, ++index) {
        if ((mask & 1u) != 0) boards.push_back({index, QueryBoardIdentity(library, index)});
    }
    return boards;
}

std::string HexId(uint32_t pid) {
    char text[16];
    // Pads to at least four digits: 0x1A2 becomes "0x01A2". Eight digits still fit the buffer.
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(pid));
    return text;
}

}  // namespace

std::string BoardListing::Text(DeviceLibrary& library, bool json) {
    const std::vector<Board> boards = BoardsPresent(library);
    if (json) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const Board& board : boards) {
            list.push_back({{"index", board.index},
                            {"name", board.identity.name},
                            {"product_id", HexId(board.identity.pid)}});
        }
        // A board's name may hold any bytes: an invalid UTF-8 sequence is replaced.
        return list.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    }
    std::string text;
    for (const Board& board : boards) {
        text += BoardLine(board.index, board.identity.name, board.identity.pid) + "\n";
    }
    return text;
}

// Returns quietly if the board is present; otherwise throws, listing those that are. A negative
// index matches none.
void BoardListing::CheckPresent(DeviceLibrary& library, int32_t index) {
    const std::vector<Board> boards = BoardsPresent(library);
    std::string present;
    for (const Board& board : boards) {
        if (static_cast<int32_t>(board.index) == index) return;
        present += present.empty() ? "" : ", ";
        present += std::to_string(board.index) + " (" + board.identity.name + ")";
    }
    const std::string there = "there is no board " + std::to_string(index);
    throw std::invalid_argument(present.empty() ? there + ", and no board is present"
                                                : there + "; boards present: " + present);
}
