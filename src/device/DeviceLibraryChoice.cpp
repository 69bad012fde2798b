#include "device/DeviceLibraryChoice.h"

#include <stdexcept>

#include "device/NoBoardLibrary.h"
#include "device/SimulatedBoard.h"
#include "device/SimulatedBoardSettings.h"
#include "device/VendorLibrary.h"

DeviceLibraryChoice DeviceLibraryChoice::Make(const std::string& deviceLibrary,
                                              const std::string& simulate) {
    DeviceLibraryChoice choice;
    if (deviceLibrary.empty()) {
        choice.library = std::make_unique<SimulatedBoard>(
            simulate.empty() ? SimulatedBoardSettings{} : SimulatedBoardSettings::Parse(simulate));
        return choice;
    }
    try {
        choice.library = VendorLibrary::Load(deviceLibrary);
    } catch (const std::runtime_error& error) {
        choice.library = std::make_unique<NoBoardLibrary>();
        choice.error = error.what();
    }
    return choice;
}
