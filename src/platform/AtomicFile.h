#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

//! A small file replaced as a whole: readers see either the old contents or the new, never a
//! mixture or a file cut short, also after a crash or a power cut.
class AtomicFile {
public:
    //! Writes contents to a temporary file in path's folder, makes it durable, and renames it
    //! over path. Returns 0 or the operating system's error code (for ErrorText); on failure
    //! the temporary file is gone and path is as it was.
    static uint32_t Replace(const std::string& path, std::string_view contents);
    //! Removes the file at path; 0 also when there was none.
    static uint32_t Remove(const std::string& path);
};

}  // namespace platform
