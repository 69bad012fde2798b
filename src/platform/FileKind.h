#pragma once

#include <cstdint>
#include <string>

namespace platform {

//! What a path names, with links followed. A program that keeps files beside a file (a
//! capture's sidecar) or replaces a file whole must know first: a device, a pipe or a socket is
//! no file to keep anything beside, nor one to replace.
enum class FileKind {
    Missing,  //!< Nothing by that name (a link to nothing included)
    Regular,  //!< A file on a disk
    Folder,
    Other,  //!< A device (/dev/null, NUL), a pipe, a socket, a terminal
};

//! Looks at path (UTF-8) without opening it for reading or writing, so that a pipe with no
//! writer does not keep the caller waiting. Returns 0, or the system's error code when it
//! cannot tell (no permission to look into a folder on the way, for one).
uint32_t KindOf(const std::string& path, FileKind& kind);

}  // namespace platform
