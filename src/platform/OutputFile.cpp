/*
 * Carries output bytes either into a temporary file that is later renamed over the target, or
 * straight into a destination that is already there. Open() picks the way from the path and its
 * kind, and Write() appends to the single open handle. A set through_ marks the direct way and a
 * non-empty temporary_ the replacing one; with neither, no output is open. Commit() copies a
 * scratch file if there is one, closes, renames, and then ends in Discard(), the same cleanup that
 * Open() starts with and the destructor runs.
 */
#include "platform/OutputFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/ErrorText.h"
#include "platform/FileKind.h"
#include "platform/InputFile.h"
#include "platform/Utf8Path.h"

#ifdef _WIN32
#include <windows.h>

#include <random>

#include "platform/WideText.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <climits>
#endif

namespace platform {

namespace {

//! Copied per read from a scratch file into the output.
constexpr size_t kCopyBytes = size_t{1} << 20;

#ifdef _WIN32

constexpr uint32_t kNotOpen = ERROR_INVALID_HANDLE;

//! A new file of its own, named prefix, a random part and ".part": two outputs written at once
//! never share one. Open for writing in handle.
uint32_t CreateUnique(const std::string& prefix, std::string& name, void*& handle) {
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x.part", random());
        const std::string candidate = prefix + suffix;
        HANDLE h = ::CreateFileW(Widen(candidate).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            name = candidate;
            handle = h;
            return 0;
        }
        // Only a name already taken is worth another draw; CREATE_NEW reports that instead of
        // opening the existing file.
        if (::GetLastError() != ERROR_FILE_EXISTS) return ::GetLastError();
    }
    return ERROR_FILE_EXISTS;
}

uint32_t RenameOver(const std::string& from, const std::string& to) {
    return ::MoveFileExW(Widen(from).c_str(), Widen(to).c_str(), MOVEFILE_REPLACE_EXISTING)
               ? 0
               : ::GetLastError();
}

void RemoveFile(const std::string& path) {
    ::DeleteFileW(Widen(path).c_str());
}

#else

constexpr uint32_t kNotOpen = EBADF;

//! Follows path while it names a link, to the name a rename must replace for the link to stay.
std::string LinkEnd(std::string path) {
    // The bound ends a ring of links, such as a to b and b back to a; the name reached by then is
    // returned.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        std::vector<char> target(PATH_MAX);
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        // readlink cuts a long target short without an error, so a completely filled buffer may
        // hold only part of the name. The link's own path is used then.
        if (length <= 0 || static_cast<size_t>(length) == target.size()) return path;
        std::string next(target.data(), static_cast<size_t>(length));
        const size_t slash = path.rfind('/');
        if (next.front() != '/' && slash != std::string::npos)
            next = path.substr(0, slash + 1) + next;
        path = std::move(next);
    }
    return path;
}

//! A new file of its own, named prefix, a random part and ".part": two outputs written at once
//! never share one. Open for writing in fd.
uint32_t CreateUnique(const std::string& prefix, std::string& name, int& fd) {
    std::string pattern = prefix + "XXXXXX.part";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // The 5 is the length of ".part", which tells mkostemps where the six X characters end. It
    // writes the chosen name into buffer, hence the writable, terminated copy.
    const int made = ::mkostemps(buffer.data(), 5, O_CLOEXEC);
    if (made < 0) return static_cast<uint32_t>(errno);
    // mkostemps makes the file readable by its owner only; the output is read like any other
    // file the user makes.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    (void)::fchmod(made, 0666 & ~mask);
    name = buffer.data();
    fd = made;
    return 0;
}

uint32_t RenameOver(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : static_cast<uint32_t>(errno);
}

void RemoveFile(const std::string& path) {
    ::unlink(path.c_str());
}

#endif

}  // namespace

OutputFile::~OutputFile() {
    Discard();
}

uint32_t OutputFile::Open(const std::string& path) {
    // An object may be opened again: an earlier output that was not committed is given up first.
    Discard();
    if (path == "-") return OpenThrough(path);
    FileKind kind = FileKind::Missing;
    if (const uint32_t error = KindOf(path, kind)) return error;
    switch (kind) {
        case FileKind::Folder:
            return kErrorIsFolder;
        case FileKind::Other:
            return OpenThrough(path);
        case FileKind::Missing:
        case FileKind::Regular:
            break;
    }
    return OpenTemporary(path);
}

uint32_t OutputFile::UseScratchFile(std::string& scratch) {
    if (!through_) {
        if (temporary_.empty()) return kNotOpen;
        // The temporary file is the writer's now; it is renamed into place all the same.
        if (const uint32_t error = CloseOutput()) return error;
        // The close above comes first because on Windows CreateUnique opens with share mode 0,
        // which keeps others from opening the file by name. From here Write() returns kNotOpen,
        // while temporary_ still tells Commit() what to rename.
        scratch = temporary_;
        return 0;
    }
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) return static_cast<uint32_t>(error.value());
#ifdef _WIN32
    HANDLE made = nullptr;
#else
    int made = -1;
#endif
    // Only the name is wanted here, so the new file is closed at once. The output itself stays
    // open, since CopyScratch() writes into it later.
    if (const uint32_t failed = CreateUnique(Utf8Text(folder / "digirec-"), scratch_, made)) {
        return failed;
    }
#ifdef _WIN32
    ::CloseHandle(made);
#else
    ::close(made);
#endif
    scratch = scratch_;
    return 0;
}

uint32_t OutputFile::Commit() {
    if (!through_ && temporary_.empty()) return kNotOpen;
    // The copy has to run before the close, because it goes through Write() into the open output.
    uint32_t error = scratch_.empty() ? 0 : CopyScratch();
    const uint32_t closed = CloseOutput();
    // The output is closed even when the copy failed, and the earlier error is the one reported. A
    // failed close also prevents the rename, so the target is not replaced by a file whose writing
    // may have failed.
    if (error == 0) error = closed;
    if (error == 0 && !temporary_.empty()) error = RenameOver(temporary_, target_);
    // After a successful rename the temporary name no longer exists, so Discard() must not try to
    // remove it. On failure the name stays set, and Discard() deletes the file.
    if (error == 0) temporary_.clear();
    Discard();
    return error;
}

// Closing comes before removing, as Windows refuses to delete a file held open with share mode 0.
// All fields return to their initial state, so a second call does nothing.
void OutputFile::Discard() {
    (void)CloseOutput();
    if (!temporary_.empty()) RemoveFile(temporary_);
    if (!scratch_.empty()) RemoveFile(scratch_);
    temporary_.clear();
    scratch_.clear();
    target_.clear();
    through_ = false;
}

uint32_t OutputFile::CopyScratch() {
    InputFile scratch;
    if (const uint32_t error = scratch.Open(scratch_)) return error;
    std::vector<char> block(kCopyBytes);
    for (;;) {
        size_t got = 0;
        if (const uint32_t error = scratch.Read(block.data(), block.size(), got)) return error;
        // A read that succeeds with zero bytes marks the end of the scratch file.
        if (got == 0) return 0;
        if (const uint32_t error = Write(block.data(), got)) return error;
    }
}

#ifdef _WIN32

uint32_t OutputFile::OpenThrough(const std::string& path) {
    HANDLE h = INVALID_HANDLE_VALUE;
    if (path == "-") {
        // A handle of its own, so that closing it leaves the standard output open.
        const HANDLE standard = ::GetStdHandle(STD_OUTPUT_HANDLE);
        if (standard == nullptr || standard == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
        if (!::DuplicateHandle(::GetCurrentProcess(), standard, ::GetCurrentProcess(), &h, 0, FALSE,
                               DUPLICATE_SAME_ACCESS)) {
            return ::GetLastError();
        }
    } else {
        // OPEN_EXISTING makes this fail, not create an ordinary file, if the destination has
        // vanished since Open() looked at it.
        h = ::CreateFileW(Widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return ::GetLastError();
    }
    handle_ = h;
    through_ = true;
    return 0;
}

uint32_t OutputFile::OpenTemporary(const std::string& path) {
    target_ = path;
    HANDLE made = nullptr;
    if (const uint32_t error = CreateUnique(target_ + ".", temporary_, made)) return error;
    handle_ = made;
    return 0;
}

uint32_t OutputFile::Write(const void* data, size_t bytes) {
    if (handle_ == nullptr) return kNotOpen;
    const char* next = static_cast<const char*>(data);
    while (bytes > 0) {
        // WriteFile takes a 32-bit count, so large blocks go out in pieces of at most 1 GiB: 2.5
        // GiB takes at least three calls.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(handle_, next, chunk, &written, nullptr)) return ::GetLastError();
        // Without this, a call that succeeds but writes no bytes would repeat forever.
        if (written == 0) return ERROR_DISK_FULL;
        next += written;
        bytes -= written;
    }
    return 0;
}

uint32_t OutputFile::CloseOutput() {
    if (handle_ == nullptr) return 0;
    const BOOL closed = ::CloseHandle(handle_);
    // Cleared even when the close fails, so that a later Discard() cannot close the same handle
    // again.
    handle_ = nullptr;
    return closed ? 0 : ::GetLastError();
}

bool OutputFile::IsStandardOutput(const std::string& path) {
    return path == "-";
}

#else

uint32_t OutputFile::OpenThrough(const std::string& path) {
    // The standard output is taken as it is: a socket there cannot be opened by its name, and
    // a descriptor of its own leaves the standard output open when this one closes.
    const int fd = IsStandardOutput(path) ? ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0)
                                          : ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return static_cast<uint32_t>(errno);
    fd_ = fd;
    through_ = true;
    return 0;
}

uint32_t OutputFile::OpenTemporary(const std::string& path) {
    target_ = LinkEnd(path);
    return CreateUnique(target_ + ".", temporary_, fd_);
}

uint32_t OutputFile::Write(const void* data, size_t bytes) {
    if (fd_ < 0) return kNotOpen;
    const char* next = static_cast<const char*>(data);
    while (bytes > 0) {
        const ssize_t written = ::write(fd_, next, bytes);
        // A signal arrived before any byte was written, so the same call is repeated. A short
        // write instead moves next on and loops for the rest.
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return static_cast<uint32_t>(errno);
        if (written == 0) return ENOSPC;
        next += written;
        bytes -= static_cast<size_t>(written);
    }
    return 0;
}

uint32_t OutputFile::CloseOutput() {
    if (fd_ < 0) return 0;
    // Some file systems report a failed write only at close, so the result matters to Commit().
    // The descriptor is forgotten either way and not closed twice.
    const int closed = ::close(fd_);
    fd_ = -1;
    return closed == 0 ? 0 : static_cast<uint32_t>(errno);
}

bool OutputFile::IsStandardOutput(const std::string& path) {
    if (path == "-") return true;
    struct stat named {};
    struct stat standard {};
    // Equal device and inode mean the same file under whatever name: with the output redirected to
    // out.csv, the path out.csv matches too. A path that does not exist gives false.
    return ::stat(path.c_str(), &named) == 0 && ::fstat(STDOUT_FILENO, &standard) == 0 &&
           named.st_dev == standard.st_dev && named.st_ino == standard.st_ino;
}

#endif

}  // namespace platform
