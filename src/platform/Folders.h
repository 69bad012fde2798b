#pragma once

#include <string>

namespace platform {

//! The user's documents folder (UTF-8): on Linux the XDG documents folder that
//! user-dirs.dirs names (~/Documents when it names none), on Windows the Documents folder of
//! the user's profile. Empty when the system cannot say.
std::string DocumentsFolder();

//! Makes the folder at path (UTF-8) and every folder above it that is missing. Empty when the
//! folder is there afterwards, else the system's reason.
std::string MakeFolders(const std::string& path);

//! name inside folder, with the system's own separator between them ("\\" on Windows, "/"
//! elsewhere) and never two: a folder that ends with a separator keeps only its own.
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace platform
