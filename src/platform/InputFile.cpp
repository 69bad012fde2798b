/*
 * Reads regular files from start to end, with one implementation for Windows and one for POSIX
 * systems. Open checks the file through a local handle and stores it in the object only when every
 * check has passed, so a failed Open leaves the object closed. Read and Seek use the stored handle
 * without checking it, so they need a successful Open first. ReadAll runs the whole sequence on an
 * object of its own, whose destructor closes the file on each way out.
 */
#include "platform/InputFile.h"

#include <algorithm>
#include <cerrno>

#include "platform/ErrorText.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/WideText.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

InputFile::~InputFile() {
    Close();
}

#ifdef _WIN32

uint32_t InputFile::Open(const std::string& path) {
    Close();
    HANDLE h = ::CreateFileW(Widen(path).c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return ::GetLastError();
    if (::GetFileType(h) != FILE_TYPE_DISK) {
        ::CloseHandle(h);
        return kErrorNotAFile;
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(h, &size)) {
        // Kept before CloseHandle, which may change the last error.
        const DWORD error = ::GetLastError();
        ::CloseHandle(h);
        return error;
    }
    handle_ = h;
    size_ = static_cast<uint64_t>(size.QuadPart);
    return 0;
}

bool InputFile::IsOpen() const {
    return handle_ != nullptr;
}

uint32_t InputFile::Read(void* buffer, size_t bytes, size_t& got) {
    got = 0;
    DWORD read = 0;
    // ReadFile takes a 32-bit count, so one call asks for at most 1 GiB; a caller that wants more
    // must go on until got is 0.
    const DWORD ask = static_cast<DWORD>(std::min<size_t>(bytes, 1u << 30));
    if (!::ReadFile(handle_, buffer, ask, &read, nullptr)) return ::GetLastError();
    got = read;
    return 0;
}

uint32_t InputFile::Seek(uint64_t offset) {
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(offset);
    return ::SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN) ? 0 : ::GetLastError();
}

void InputFile::Close() {
    if (handle_ != nullptr) ::CloseHandle(handle_);
    // Resetting the handle makes a second Close harmless, as when the destructor follows an
    // explicit one.
    handle_ = nullptr;
    size_ = 0;
}

bool InputFile::IsNotFound(uint32_t code) {
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

#else

uint32_t InputFile::Open(const std::string& path) {
    Close();
    // Without waiting: a pipe opened for reading waits for a writer, for ever if none comes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return static_cast<uint32_t>(errno);
    struct stat info {};
    // The tests run in order and stop at the first that refuses. The last one clears O_NONBLOCK,
    // which was needed only for the open, once the file is known to be a regular one.
    const uint32_t refused = ::fstat(fd, &info) != 0        ? static_cast<uint32_t>(errno)
                             : S_ISDIR(info.st_mode)        ? EISDIR
                             : !S_ISREG(info.st_mode)       ? kErrorNotAFile
                             : ::fcntl(fd, F_SETFL, 0) != 0 ? static_cast<uint32_t>(errno)
                                                            : 0;
    if (refused != 0) {
        ::close(fd);
        return refused;
    }
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    fd_ = fd;
    size_ = static_cast<uint64_t>(info.st_size);
    return 0;
}

bool InputFile::IsOpen() const {
    return fd_ >= 0;
}

uint32_t InputFile::Read(void* buffer, size_t bytes, size_t& got) {
    got = 0;
    for (;;) {
        const ssize_t read = ::read(fd_, buffer, bytes);
        if (read >= 0) {
            got = static_cast<size_t>(read);
            return 0;
        }
        // A signal that arrives before any byte was read is no failure, so the read is tried
        // again.
        if (errno != EINTR) return static_cast<uint32_t>(errno);
    }
}

uint32_t InputFile::Seek(uint64_t offset) {
    return ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0 ? static_cast<uint32_t>(errno)
                                                                  : 0;
}

void InputFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = 0;
}

bool InputFile::IsNotFound(uint32_t code) {
    // ENOTDIR means that a name on the way is a file, so nothing can exist below it.
    return code == ENOENT || code == ENOTDIR;
}

#endif

uint32_t InputFile::ReadAll(const std::string& path, std::string& contents) {
    InputFile file;
    if (const uint32_t error = file.Open(path)) return error;
    // Cleared only after the open, so a failed open leaves contents alone, while a failed read
    // leaves the part read so far.
    contents.clear();
    char block[65536];
    for (;;) {
        size_t got = 0;
        if (const uint32_t error = file.Read(block, sizeof block, got)) return error;
        // The end is told by an empty read and not by Size(), so bytes added after the open are
        // read too. A file of 70000 bytes can come as 65536, 4464 and 0.
        if (got == 0) return 0;
        contents.append(block, got);
    }
}

}  // namespace platform
