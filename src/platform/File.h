#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace platform {

//! A file held open for reading and writing under an exclusive lock, for as long as the object
//! holds it. Opening neither truncates nor replaces the file; Truncate() does that when the
//! holder decides to.
//!
//! Every operation returns 0 or an error code: the operating system's (errno on Linux,
//! GetLastError() on Windows, for ErrorText), or Locked.
class File {
public:
    //! Another open holds the file's lock. Bit 29 marks a code of the application's own, which
    //! no system code has.
    static constexpr uint32_t Locked = 0x20000100;
    //! Whether the lock keeps out every other writer (Windows' share modes), or only those that
    //! ask for the lock too (Linux's advisory locks).
#ifdef _WIN32
    static constexpr bool LockKeepsOutEveryWriter = true;
#else
    static constexpr bool LockKeepsOutEveryWriter = false;
#endif

    //! One part of what a single Write() puts out, in order with the others.
    struct Piece {
        const void* data;
        size_t bytes;
    };

    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    //! Opens path (UTF-8), creating the file if it is missing, and locks it; a file held before
    //! is closed first. A lock already held elsewhere fails the open at once with Locked.
    uint32_t Open(const std::string& path);
    bool IsOpen() const;
    //! Whether the open made the file: it did not exist before.
    bool Created() const { return created_; }

    //! Cuts the file to length bytes (empties it by default) and moves writing to its end. A
    //! device (/dev/null, NUL) has no length to cut and is only rewound where it can be.
    uint32_t Truncate(uint64_t length = 0);
    //! Makes what was written so far durable: on the disk, not only in the system's cache.
    uint32_t Sync();
    //! Writes all the pieces, in order, with as few system calls as it can; a short write is
    //! continued, and a write that makes no progress fails (with the system's "disk full" code
    //! when the system gave no reason).
    uint32_t Write(std::span<const Piece> pieces);
    //! Removes the file's name while the lock is still held, so that no other open can take
    //! the file in between; only for a file this open created (Windows gives the right to
    //! delete only then). The name is gone by the time the file is closed.
    uint32_t Remove();
    //! Closes (and unlocks) the file, and reports what a deferred write error may surface only
    //! now. 0 when none was open.
    uint32_t Close();

    //! How many pieces one Write() passes to a single system call at most.
    static size_t PiecesPerCall();
    //! Whether something (a file, a folder, a device) goes by path (UTF-8).
    static bool Exists(const std::string& path);

private:
    bool created_ = false;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
    std::string path_;  //!< For Remove: Linux removes a file by its name only
#endif
};

}  // namespace platform
