#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "device/DeviceLibrary.h"

//! Board detection, as the board list shows it. The lines are the library's bytes as they
//! come (the name is not converted); the window decides how to show them.

//! Size of the name buffer handed to QueryDeviceInfo, and so the longest name shown.
inline constexpr uint32_t kBoardNameBufferSize = 256;

//! One line of the board list: the decimal device index, ": ", the name, and the product id
//! in upper-case hex of at least four digits in brackets, e.g. "2: Board A[00AB]".
std::string BoardLine(uint32_t index, std::string_view name, uint32_t pid);

//! A board's name and product id, as its library reports them.
struct BoardIdentity {
    std::string name;
    uint32_t pid = 0;
};

//! Asks the library for one board's name and product id. The name ends where the library says
//! (nameSize), but never past the buffer, nor past a NUL byte.
BoardIdentity QueryBoardIdentity(DeviceLibrary& library, uint32_t index);

//! Asks the library for one board's name and product id and builds its line. The name ends
//! where the library says (nameSize), but never past the buffer, nor past a NUL byte: a
//! library that counts its terminator, or reports more than it could have written, must not
//! put stray bytes on screen.
std::string QueryBoardLine(DeviceLibrary& library, uint32_t index);

//! The lines of all boards that GetDevices reports, in ascending device index; each board
//! keeps its own index when lower ones are absent.
std::vector<std::string> DetectBoards(DeviceLibrary& library);

//! The device index of a board line: the decimal number before its first ':'. Throws
//! std::invalid_argument when that is not a number, which a line built by BoardLine never is.
int32_t DeviceIndexOfLine(std::string_view line);
