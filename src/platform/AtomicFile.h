#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

//! A small file replaced as a whole: readers see either the old contents or the new, never a
//! mixture or a file cut short.
class AtomicFile {
public:
    //! Writes contents to a temporary file in path's folder and renames it over path. With
    //! durable, the contents reach the disk before the rename and the rename itself is made
    //! durable, so that a power cut leaves the old file or the new one. Without, that is left
    //! to the system: on some file systems making one file durable forces out every file
    //! written before it, which a caller may not want to pay for. Returns 0 or the operating
    //! system's error code (for ErrorText); on failure the temporary file is gone and path is
    //! as it was.
    static uint32_t Replace(const std::string& path, std::string_view contents, bool durable);
    //! Removes the file at path; 0 also when there was none.
    static uint32_t Remove(const std::string& path);
};

}  // namespace platform
