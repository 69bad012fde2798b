/*
 * Sorts a path into a FileKind from what the system reports about it. A missing name is an answer
 * like the others and returns 0; on other failures the error code is returned and kind is left as
 * it was.
 */
#include "platform/FileKind.h"

#include <cerrno>

#ifdef _WIN32
#include <windows.h>

#include "platform/WideText.h"
#else
#include <sys/stat.h>
#endif

namespace platform {

#ifdef _WIN32

uint32_t KindOf(const std::string& path, FileKind& kind) {
    // Opened for no access at all: only to ask what it is. Backup semantics let a folder open.
    HANDLE h = ::CreateFileW(Widen(path).c_str(), 0,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // The second code means that a folder on the way is missing, so the file is missing too.
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return error;
        kind = FileKind::Missing;
        return 0;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    // A folder's handle counts as a disk file as well, so the attributes must then separate
    // folders from files.
    if (::GetFileType(h) != FILE_TYPE_DISK) {
        kind = FileKind::Other;
    } else if (::GetFileInformationByHandle(h, &information) &&
               (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        kind = FileKind::Folder;
    } else {
        kind = FileKind::Regular;
    }
    ::CloseHandle(h);
    return 0;
}

#else

uint32_t KindOf(const std::string& path, FileKind& kind) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT) return static_cast<uint32_t>(errno);
        kind = FileKind::Missing;
        return 0;
    }
    kind = S_ISREG(info.st_mode)   ? FileKind::Regular
           : S_ISDIR(info.st_mode) ? FileKind::Folder
                                   : FileKind::Other;
    return 0;
}

#endif

}  // namespace platform
