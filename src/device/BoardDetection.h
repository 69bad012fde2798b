#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/DeviceLibrary.h"

//! Board detection: which boards the device library reports, with their names and product
//! ids as the library gives them (the name's bytes as they come, not converted). How a board
//! is shown is for the caller to decide.

//! Size of the name buffer handed to QueryDeviceInfo, and so the longest name reported.
inline constexpr uint32_t kBoardNameBufferSize = 256;

//! A board's name and product id, as its library reports them.
struct BoardIdentity {
    std::string name;
    uint32_t pid = 0;
};

//! A board the library reports present, with its device index.
struct DetectedBoard {
    uint32_t index = 0;
    BoardIdentity identity;
};

//! Asks the library for one board's name and product id. The name ends where the library says
//! (nameSize), but never past the buffer, nor past a NUL byte: a library that counts its
//! terminator, or reports more than it could have written, must not put stray bytes on screen.
BoardIdentity QueryBoardIdentity(DeviceLibrary& library, uint32_t index);

//! All boards that GetDevices reports, in ascending device index; each board keeps its own
//! index when lower ones are absent.
std::vector<DetectedBoard> DetectBoards(DeviceLibrary& library);
