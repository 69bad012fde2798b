/*
 * Turns the library's mask of present boards into a list, querying each set bit's index for its
 * name and product id.
 */
#include "device/BoardDetection.h"

#include <algorithm>
#include <array>

BoardIdentity QueryBoardIdentity(DeviceLibrary& library, uint32_t index) {
    std::array<char, kBoardNameBufferSize> name{};
    uint32_t nameSize = kBoardNameBufferSize;
    uint32_t pid = 0;
    // The status is ignored; if the call writes nothing, the zeroed buffer yields an empty name
    // and pid 0.
    library.QueryDeviceInfo(index, &pid, &nameSize, name.data(), nullptr, nullptr);
    const auto end = name.begin() + std::min(nameSize, kBoardNameBufferSize);
    const auto nameEnd = std::find(name.begin(), end, '\0');
    return {std::string(name.data(), static_cast<size_t>(nameEnd - name.begin())), pid};
}

std::vector<DetectedBoard> DetectBoards(DeviceLibrary& library) {
    std::vector<DetectedBoard> boards;
    uint32_t index = 0;
    // Mask 0b101 gives indices 0 and 2.
    for (uint32_t mask = library.GetDevices(); mask != 0; mask >>= 1, ++index) {
        if ((mask & 1u) != 0) boards.push_back({index, QueryBoardIdentity(library, index)});
    }
    return boards;
}
