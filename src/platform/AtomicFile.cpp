/*
 * Replaces a file's contents in one step: the new contents go into a temporary file beside the
 * target, which is then renamed over it, so the path holds either the old contents or the new. The
 * Windows and POSIX halves keep the same order: write, flush if durable, close, rename. A failure
 * along the way deletes the temporary and leaves the target alone. Results are the system's own
 * error codes, with 0 for success.
 */
#include "platform/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#ifdef _WIN32
#include <windows.h>

#include "platform/WideText.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>
#endif

namespace platform {

#ifdef _WIN32

namespace {

uint32_t WriteAll(HANDLE file, std::string_view contents, bool durable) {
    size_t done = 0;
    while (done < contents.size()) {
        // WriteFile counts in 32 bits, so larger contents go out in pieces of at most 1 GiB: 2.5
        // GiB takes writes of 1, 1 and 0.5.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(contents.size() - done, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(file, contents.data() + done, chunk, &written, nullptr)) {
            return ::GetLastError();
        }
        // A write that succeeds with no bytes would repeat this loop forever, so it ends as a full
        // disk.
        if (written == 0) return ERROR_DISK_FULL;
        done += written;
    }
    return !durable || ::FlushFileBuffers(file) ? 0 : ::GetLastError();
}

}  // namespace

uint32_t AtomicFile::Replace(const std::string& path, std::string_view contents, bool durable) {
    const std::wstring target = Widen(path);
    const std::wstring temporary = target + L".tmp-" + std::to_wstring(::GetCurrentProcessId());
    HANDLE file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return ::GetLastError();
    uint32_t error = WriteAll(file, contents, durable);
    // The handle was opened without sharing, so it must be closed before the move. A write error
    // already found is kept over one from closing.
    if (!::CloseHandle(file) && error == 0) error = ::GetLastError();
    const DWORD moveFlags = MOVEFILE_REPLACE_EXISTING | (durable ? MOVEFILE_WRITE_THROUGH : 0);
    if (error == 0 && !::MoveFileExW(temporary.c_str(), target.c_str(), moveFlags)) {
        error = ::GetLastError();
    }
    if (error != 0) ::DeleteFileW(temporary.c_str());
    return error;
}

uint32_t AtomicFile::Remove(const std::string& path) {
    if (::DeleteFileW(Widen(path).c_str())) return 0;
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 0 : error;
}

#else

namespace {

uint32_t WriteAll(int fd, std::string_view contents, bool durable) {
    size_t done = 0;
    while (done < contents.size()) {
        const ssize_t written = ::write(fd, contents.data() + done, contents.size() - done);
        if (written < 0) {
            // A signal interrupted the write before any byte went out; the same offset is tried
            // again.
            if (errno == EINTR) continue;
            return static_cast<uint32_t>(errno);
        }
        if (written == 0) return ENOSPC;
        done += static_cast<size_t>(written);
    }
    return !durable || ::fdatasync(fd) == 0 ? 0 : static_cast<uint32_t>(errno);
}

//! The folder's own entry is made durable too, so that the rename survives a power cut.
void SyncFolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // "a.json" gives ".", "/a.json" gives "/", and "/data/a.json" gives "/data".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace

uint32_t AtomicFile::Replace(const std::string& path, std::string_view contents, bool durable) {
    std::string pattern = path + ".tmp-XXXXXX";
    // mkstemp overwrites the X's in place, so it needs a writable, terminated buffer, which
    // afterwards holds the temporary's real name.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return static_cast<uint32_t>(errno);
    // mkstemp makes the file readable by its owner only; a sidecar is read like the capture.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    (void)::fchmod(fd, 0666 & ~mask);
    uint32_t error = WriteAll(fd, contents, durable);
    if (::close(fd) != 0 && error == 0) error = static_cast<uint32_t>(errno);
    if (error == 0 && ::rename(name.data(), path.c_str()) != 0) error = static_cast<uint32_t>(errno);
    if (error != 0) {
        ::unlink(name.data());
        return error;
    }
    if (durable) SyncFolderOf(path);
    return 0;
}

uint32_t AtomicFile::Remove(const std::string& path) {
    // A file that is already gone counts as removed.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return 0;
    return static_cast<uint32_t>(errno);
}

#endif

}  // namespace platform
