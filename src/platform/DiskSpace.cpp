/*
 * Measures the disk a path lies on through std::filesystem, and asks about the parent folder
 * instead when nothing exists at the path yet.
 */
#include "platform/DiskSpace.h"

#include <filesystem>
#include <system_error>

#include "platform/Utf8Path.h"

namespace platform {

uint32_t QueryDiskSpace(const std::string& path, DiskSpace& space) {
    // The standard library asks statvfs() or GetDiskFreeSpaceExW(), whichever the system has.
    std::filesystem::path place = Utf8Path(path);
    std::error_code error;
    if (!std::filesystem::exists(place, error)) {
        place = place.parent_path();
        // A bare name such as "out.bin" has an empty parent, which stands for the current folder.
        if (place.empty()) place = ".";
    }
    const std::filesystem::space_info info = std::filesystem::space(place, error);
    if (error) return static_cast<uint32_t>(error.value());
    space.capacity = info.capacity;
    space.available = info.available;
    return 0;
}

}  // namespace platform
