/*
 * Picks the device library for the program: the simulated board when no vendor library is named,
 * otherwise the vendor's.
 */
#include "DeviceLibraryChoice.h"

#include <stdexcept>

#include "CommandLine.h"
#include "NoBoardLibrary.h"
#include "device/SimulatedBoard.h"
#include "device/SimulatedBoardSettings.h"
#include "device/VendorLibrary.h"

DeviceLibraryChoice DeviceLibraryChoice::FromCommandLine(const CommandLine& options) {
    DeviceLibraryChoice choice;
    if (options.deviceLibrary.empty()) {
        choice.library = std::make_unique<SimulatedBoard>(
            options.simulate.empty() ? SimulatedBoardSettings{}
                                     : SimulatedBoardSettings::Parse(options.simulate));
        return choice;
    }
    try {
        choice.library = VendorLibrary::Load(options.deviceLibrary);
    } catch (const std::runtime_error& error) {
        // A library that fails to load still leaves a usable object, with the reason kept in
        // error. Settings that Parse rejects are outside this try and reach the caller.
        choice.library = std::make_unique<NoBoardLibrary>();
        choice.error = error.what();
    }
    return choice;
}
