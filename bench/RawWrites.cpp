/*
 * Small POSIX helpers for the disk benchmarks.
 */
#include "RawWrites.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace bench {

uint64_t FileSize(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

uint64_t FreeBytes(const std::string& dir) {
    struct statvfs info {};
    if (::statvfs(dir.c_str(), &info) != 0) return 0;
    // f_bavail leaves out the blocks reserved for root, and is counted in units of f_frsize.
    return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
}

bool WriteAll(int fd, const char* data, size_t bytes) {
    while (bytes > 0) {
        const ssize_t written = ::write(fd, data, bytes);
        if (written < 0 && errno == EINTR) continue;
        // A write of 0 with bytes left ends the loop, which might otherwise never finish.
        if (written <= 0) return false;
        data += written;
        bytes -= static_cast<size_t>(written);
    }
    return true;
}

void SettleFolder(const std::string& dir) {
    // An empty dir means the current folder, as CheckAndRemove passes for a path without a slash.
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::syncfs(fd);
    ::close(fd);
}

}  // namespace bench
