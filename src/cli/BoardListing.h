#pragma once

#include <cstdint>
#include <string>

class DeviceLibrary;

//! The boards a device library reports, for the command line: --list, and checking --board.
class BoardListing {
public:
    //! The boards present, one a line as the window's board list shows them ("0: Name[0D10]"),
    //! or as a JSON array of {"index", "name", "product_id"}; empty when there is none.
    static std::string Text(DeviceLibrary& library, bool json);

    //! Throws std::invalid_argument, naming the boards present, when none has device index
    //! index.
    static void CheckPresent(DeviceLibrary& library, int32_t index);
};
