#include "capture/CaptureFile.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <climits>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>
#endif

#ifdef _WIN32

namespace {
std::wstring Widen(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(),
                                             static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                          length);
    return wide;
}
}  // namespace

CaptureFile::~CaptureFile() { Close(); }

uint32_t CaptureFile::Create(const std::string& path) {
    Close();
    const std::wstring wide = Widen(path);
    HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return ::GetLastError();
    handle_ = h;
    return 0;
}

uint32_t CaptureFile::Write(std::span<const Piece> pieces) {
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

uint32_t CaptureFile::Close() {
    if (handle_ == nullptr) return 0;
    const BOOL closed = ::CloseHandle(handle_);
    handle_ = nullptr;
    return closed ? 0 : ::GetLastError();
}

size_t CaptureFile::PiecesPerCall() { return 64; }

#else

CaptureFile::~CaptureFile() { Close(); }

uint32_t CaptureFile::Create(const std::string& path) {
    Close();
    // Created anew: an existing, longer file must not keep its old tail.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return fd_ < 0 ? static_cast<uint32_t>(errno) : 0;
}

size_t CaptureFile::PiecesPerCall() { return IOV_MAX; }

uint32_t CaptureFile::Write(std::span<const Piece> pieces) {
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

uint32_t CaptureFile::Close() {
    if (fd_ < 0) return 0;
    const int closed = ::close(fd_);
    fd_ = -1;
    return closed == 0 ? 0 : static_cast<uint32_t>(errno);
}

#endif
