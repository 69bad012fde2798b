#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

//! A file opened for reading only, from its start, shared with any writer (a capture being
//! verified or exported may be looked at while another program reads it too). Paths are
//! UTF-8 on every system.
//!
//! Only a regular file is opened: a device, a pipe or a socket is refused with kErrorNotAFile,
//! and a pipe without a writer does not keep the opener waiting.
//!
//! Every operation returns 0 or an error code: the operating system's, or kErrorNotAFile (for
//! ErrorText).
class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    uint32_t Open(const std::string& path);
    bool IsOpen() const;
    //! The file's length in bytes when it was opened.
    uint64_t Size() const { return size_; }
    //! Reads up to bytes bytes into buffer; got receives how many (0 at the end of the file).
    uint32_t Read(void* buffer, size_t bytes, size_t& got);
    //! Moves reading to offset bytes from the start.
    uint32_t Seek(uint64_t offset);
    void Close();

    //! The whole file as text (for small files such as a sidecar).
    static uint32_t ReadAll(const std::string& path, std::string& contents);
    //! The system's code for a file that does not exist.
    static bool IsNotFound(uint32_t code);

private:
    uint64_t size_ = 0;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

}  // namespace platform
