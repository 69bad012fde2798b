#pragma once

#include <memory>
#include <string>

#include "device/DeviceLibrary.h"

//! The device library the command line asks for, ready to use.
struct DeviceLibraryChoice {
    std::unique_ptr<DeviceLibrary> library;
    //! Why the requested vendor library could not be used; empty when it could. The library
    //! is then one without boards, so the window still opens and can say so.
    std::string error;
    //! What is worth saying about a vendor library that loaded: on 32-bit Windows, the names
    //! its functions were found under. Empty otherwise.
    std::string note;
    //! Whether library is the simulated board, and else the vendor library's path as given.
    bool simulated = false;
    std::string libraryPath;

    //! The simulated board with simulate's settings (the defaults when empty), or the vendor
    //! library at deviceLibrary when that is given. On Windows, with neither given, the
    //! vendor's VELMOR.dll (next to the program first, then the system's search order). Throws
    //! std::invalid_argument for simulation settings that do not parse (a usage error); a vendor
    //! library that fails to load is reported in error instead.
    static DeviceLibraryChoice Make(const std::string& deviceLibrary, const std::string& simulate);
};
