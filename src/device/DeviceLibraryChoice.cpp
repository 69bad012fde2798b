#include "device/DeviceLibraryChoice.h"

#include <stdexcept>
#include <utility>

#include "device/NoBoardLibrary.h"
#include "device/SimulatedBoard.h"
#include "device/SimulatedBoardSettings.h"
#include "device/VendorLibrary.h"

DeviceLibraryChoice DeviceLibraryChoice::Make(const std::string& deviceLibrary,
                                              const std::string& simulate) {
    DeviceLibraryChoice choice;
#ifdef _WIN32
    // Where the vendor's library lives, a board is what the user expects: without a word from
    // the command line, digirec takes it, and never falls back to the simulated board on its
    // own (a capture of simulated data mistaken for a real one is the worst outcome).
    // --simulate chooses the simulated board.
    if (deviceLibrary.empty() && simulate.empty()) return Make(VendorLibrary::DefaultFileName, "");
#endif
    if (deviceLibrary.empty()) {
        choice.library = std::make_unique<SimulatedBoard>(
            simulate.empty() ? SimulatedBoardSettings{} : SimulatedBoardSettings::Parse(simulate));
        choice.simulated = true;
        return choice;
    }
    choice.libraryPath = deviceLibrary;
    try {
        std::unique_ptr<VendorLibrary> vendor = VendorLibrary::Load(deviceLibrary);
        choice.note = vendor->ExportNames();
        choice.library = std::move(vendor);
    } catch (const std::runtime_error& error) {
        choice.library = std::make_unique<NoBoardLibrary>();
        choice.error = error.what();
    }
    return choice;
}
