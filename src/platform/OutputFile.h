#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

//! A file the program writes for the user to take elsewhere (an export). A file on a disk, or
//! a name not taken yet, is made whole or not at all: the bytes go to a temporary file beside
//! it, which Commit() renames to the real name, so that until then an earlier file of that name
//! is left as it was and no viewer ever opens half a file. Anything else is written through, as
//! any program writes into it: a device (/dev/null, NUL), a pipe, a socket, a terminal or
//! console, and "-", the standard output. Those are never replaced: a file renamed over
//! /dev/null would leave the system an ordinary file where its device was.
//!
//! A name that is a link is followed: the file it leads to is replaced, and the link stays.
//!
//! Every operation returns 0 or an error code: the operating system's, or kErrorIsFolder (for
//! ErrorText). Paths are UTF-8 on every system.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    //! Starts the output at path ("-": the standard output). A pipe is opened as any writer
    //! opens one: that waits until it has a reader.
    uint32_t Open(const std::string& path);
    //! Whether the bytes go straight to their destination: what was written stays written,
    //! whatever becomes of the output.
    bool WritesThrough() const { return through_; }
    //! Appends bytes.
    uint32_t Write(const void* data, size_t bytes);
    //! For a writer that writes only a file of its own, by its name, and goes back in it to
    //! finish what it wrote (the zip library does, for each entry's header; a pipe cannot be
    //! gone back in): an empty file for it, beside the output where that is replaced whole, in
    //! the system's temporary folder where it is written through. Its name goes to scratch.
    //! Commit() then takes what that file holds as the output.
    uint32_t UseScratchFile(std::string& scratch);
    //! Completes the output: the temporary file is renamed to the output's name (replacing a
    //! file of that name), or what is written through is closed. On failure no temporary file
    //! is left behind.
    uint32_t Commit();
    //! Gives the output up: a temporary file is removed, and the name is left as it was (what
    //! was written through excepted).
    void Discard();

    //! Whether path names the standard output ("-", or what /dev/stdout leads to on Linux):
    //! then nothing else may be printed there.
    static bool IsStandardOutput(const std::string& path);

private:
    uint32_t OpenThrough(const std::string& path);
    uint32_t OpenTemporary(const std::string& path);
    //! Copies the scratch file into what is written through.
    uint32_t CopyScratch();
    uint32_t CloseOutput();

    bool through_ = false;
    std::string target_;     //!< The name the temporary file is renamed to (a link's end)
    std::string temporary_;  //!< The temporary file beside it; empty when written through
    std::string scratch_;    //!< A scratch file in the temporary folder, written through after
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

}  // namespace platform
