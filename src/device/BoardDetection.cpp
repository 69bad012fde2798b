#include "device/BoardDetection.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <stdexcept>

std::string BoardLine(uint32_t index, std::string_view name, uint32_t pid) {
    std::array<char, 16> hex{};
    std::snprintf(hex.data(), hex.size(), "%04X", static_cast<unsigned>(pid));
    std::string line = std::to_string(index);
    line += ": ";
    line += name;
    line += '[';
    line += hex.data();
    line += ']';
    return line;
}

BoardIdentity QueryBoardIdentity(DeviceLibrary& library, uint32_t index) {
    std::array<char, kBoardNameBufferSize> name{};
    uint32_t nameSize = kBoardNameBufferSize;
    uint32_t pid = 0;
    library.QueryDeviceInfo(index, &pid, &nameSize, name.data(), nullptr, nullptr);
    const auto end = name.begin() + std::min(nameSize, kBoardNameBufferSize);
    const auto nameEnd = std::find(name.begin(), end, '\0');
    return {std::string(name.data(), static_cast<size_t>(nameEnd - name.begin())), pid};
}

std::string QueryBoardLine(DeviceLibrary& library, uint32_t index) {
    const BoardIdentity board = QueryBoardIdentity(library, index);
    return BoardLine(index, board.name, board.pid);
}

std::vector<std::string> DetectBoards(DeviceLibrary& library) {
    std::vector<std::string> lines;
    uint32_t index = 0;
    for (uint32_t mask = library.GetDevices(); mask != 0; mask >>= 1, ++index) {
        if ((mask & 1u) != 0) lines.push_back(QueryBoardLine(library, index));
    }
    return lines;
}

int32_t DeviceIndexOfLine(std::string_view line) {
    const std::string_view digits = line.substr(0, line.find(':'));
    int32_t index = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) {
        throw std::invalid_argument("No board index in the line \"" + std::string(line) + "\"");
    }
    return index;
}
