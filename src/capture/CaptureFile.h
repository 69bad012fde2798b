#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

//! The capture file while it is written: created anew (an existing file of that name is
//! replaced), written sequentially, closed. Every operation returns 0 or the operating
//! system's error code, so that a failure can be reported with its reason.
class CaptureFile {
public:
    struct Piece {
        const void* data;
        size_t bytes;
    };

    CaptureFile() = default;
    ~CaptureFile();
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;

    uint32_t Create(const std::string& path);
    //! Writes all the pieces, in order, with as few system calls as it can; a short write is
    //! continued, and a write that makes no progress fails (with ENOSPC when the system gave
    //! no reason).
    uint32_t Write(std::span<const Piece> pieces);
    //! Closes and reports what a deferred write error may surface only now.
    uint32_t Close();

    //! How many pieces one Write() passes to a single system call at most.
    static size_t PiecesPerCall();

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};
