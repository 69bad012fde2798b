#include "platform/File.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include "platform/WideText.h"
#else
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#endif

namespace platform {

File::~File() { (void)Close(); }

#ifdef _WIN32

uint32_t File::Open(const std::string& path) {
    (void)Close();
    const std::wstring wide = Widen(path);
    // Shared for reading only: while this handle holds the file, any other open that wants to
    // write it is refused, but the file can still be looked at.
    for (int attempt = 0; attempt < 8; ++attempt) {
        HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        bool created = false;
        if (h == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_NOT_FOUND) {
            // Only a file made here may be removed again, so only it is opened for deletion.
            h = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                              FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
            if (h == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_EXISTS) continue;
            created = true;
        }
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            return error == ERROR_SHARING_VIOLATION ? Locked : error;
        }
        handle_ = h;
        created_ = created;
        return 0;
    }
    return Locked;
}

bool File::IsOpen() const { return handle_ != nullptr; }

uint32_t File::Truncate(uint64_t length) {
    if (handle_ == nullptr) return ERROR_INVALID_HANDLE;
    LARGE_INTEGER start{};
    start.QuadPart = static_cast<LONGLONG>(length);
    if (!::SetFilePointerEx(handle_, start, nullptr, FILE_BEGIN)) return ::GetLastError();
    // Only a file on a disk has a length to cut; a device such as NUL is written as it is.
    if (::GetFileType(handle_) == FILE_TYPE_DISK && !::SetEndOfFile(handle_)) {
        return ::GetLastError();
    }
    return 0;
}

uint32_t File::Sync() {
    if (handle_ == nullptr) return ERROR_INVALID_HANDLE;
    return ::FlushFileBuffers(handle_) ? 0 : ::GetLastError();
}

uint32_t File::Write(std::span<const Piece> pieces) {
    for (const Piece& piece : pieces) {
        const char* data = static_cast<const char*>(piece.data);
        size_t left = piece.bytes;
        while (left > 0) {
            const DWORD chunk = static_cast<DWORD>(std::min<size_t>(left, 1u << 30));
            DWORD written = 0;
            if (!::WriteFile(handle_, data, chunk, &written, nullptr)) return ::GetLastError();
            if (written == 0) return ERROR_DISK_FULL;
            data += written;
            left -= written;
        }
    }
    return 0;
}

uint32_t File::Remove() {
    if (handle_ == nullptr) return ERROR_INVALID_HANDLE;
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    // Removed as the handle closes, still under this handle's exclusive share mode.
    if (!::SetFileInformationByHandle(handle_, FileDispositionInfo, &disposition,
                                      sizeof disposition)) {
        return ::GetLastError();
    }
    return 0;
}

uint32_t File::Close() {
    if (handle_ == nullptr) return 0;
    const BOOL closed = ::CloseHandle(handle_);
    handle_ = nullptr;
    created_ = false;
    return closed ? 0 : ::GetLastError();
}

// WriteFile takes one piece a call; this only bounds the batches callers gather.
size_t File::PiecesPerCall() { return 64; }

bool File::Exists(const std::string& path) {
    return ::GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

#else

uint32_t File::Open(const std::string& path) {
    (void)Close();
    // A few tries: between the steps below another holder may create the file, or remove one
    // it made and is letting go of.
    for (int attempt = 0; attempt < 8; ++attempt) {
        bool created = false;
        int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno == EEXIST) continue;
            created = true;
        }
        if (fd < 0) return static_cast<uint32_t>(errno);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            return error == EWOULDBLOCK ? Locked : static_cast<uint32_t>(error);
        }
        // The holder of the lock may have removed the file before letting go: then the lock
        // is on a file that no longer has this name, and the name must be opened again.
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
            fd_ = fd;
            created_ = created;
            path_ = path;
            return 0;
        }
        ::close(fd);
    }
    return Locked;
}

bool File::IsOpen() const { return fd_ >= 0; }

uint32_t File::Truncate(uint64_t length) {
    if (fd_ < 0) return EBADF;
    struct stat info {};
    const auto at = static_cast<off_t>(length);
    // Only a regular file has a length to cut; a device such as /dev/null is written as it is.
    // A file that has that length already is left alone: some file systems take cutting a
    // file to nothing as a sign that it is being replaced, and write it all out at its close.
    if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) && info.st_size != at &&
        ::ftruncate(fd_, at) != 0) {
        return static_cast<uint32_t>(errno);
    }
    if (::lseek(fd_, at, SEEK_SET) < 0 && errno != ESPIPE) return static_cast<uint32_t>(errno);
    return 0;
}

uint32_t File::Sync() {
    if (fd_ < 0) return EBADF;
    // A device such as /dev/null has nothing to make durable.
    if (::fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
        return static_cast<uint32_t>(errno);
    }
    return 0;
}

uint32_t File::Write(std::span<const Piece> pieces) {
    std::vector<iovec> vector;
    vector.reserve(std::min(pieces.size(), PiecesPerCall()));
    size_t next = 0;
    while (next < pieces.size()) {
        vector.clear();
        // Empty pieces are left out: a write of nothing at all would look like a full disk.
        for (; next < pieces.size() && vector.size() < PiecesPerCall(); ++next)
            if (pieces[next].bytes > 0)
                vector.push_back({const_cast<void*>(pieces[next].data), pieces[next].bytes});
        iovec* first = vector.data();
        size_t count = vector.size();
        while (count > 0) {
            const ssize_t written = ::writev(fd_, first, static_cast<int>(count));
            if (written < 0 && errno == EINTR) continue;
            if (written < 0) return static_cast<uint32_t>(errno);
            if (written == 0) return ENOSPC;
            // Skip what went out; continue a piece that went out only in part.
            auto left = static_cast<size_t>(written);
            while (count > 0 && left >= first->iov_len) {
                left -= first->iov_len;
                ++first;
                --count;
            }
            if (count > 0) {
                first->iov_base = static_cast<char*>(first->iov_base) + left;
                first->iov_len -= left;
            }
        }
    }
    return 0;
}

uint32_t File::Remove() {
    if (fd_ < 0) return EBADF;
    // While the lock is held, so no other holder can have taken the file meanwhile.
    return ::unlink(path_.c_str()) == 0 ? 0 : static_cast<uint32_t>(errno);
}

uint32_t File::Close() {
    if (fd_ < 0) return 0;
    const int closed = ::close(fd_);
    fd_ = -1;
    created_ = false;
    path_.clear();
    return closed == 0 ? 0 : static_cast<uint32_t>(errno);
}

size_t File::PiecesPerCall() { return IOV_MAX; }

bool File::Exists(const std::string& path) {
    struct stat status {};
    // A dangling symbolic link is something there too: the run did not make it.
    return ::lstat(path.c_str(), &status) == 0;
}

#endif

}  // namespace platform
