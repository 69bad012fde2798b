#pragma once

#include <cstdint>
#include <string>

namespace platform {

//! The size of a disk and the bytes on it that this user may still write.
struct DiskSpace {
    uint64_t capacity = 0;   //!< 0 when unknown
    uint64_t available = 0;  //!< Free to this user (a file system may keep some for root)
};

//! The disk that path is on (or would be: a file not yet made is taken by its folder). 0 or
//! the system's error code, space then left as it was.
uint32_t QueryDiskSpace(const std::string& path, DiskSpace& space);

}  // namespace platform
