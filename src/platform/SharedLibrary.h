#pragma once

#include <string>

namespace platform {

//! A shared library (a .so, or a DLL on Windows) loaded at run time, unloaded again when the
//! object goes.
//!
//! A library the system refuses is no exception here: the object then holds nothing, and
//! Error() says why in terms a user can act on, for the caller to put into its own message.
class SharedLibrary {
public:
    //! Loads the library at path (UTF-8), with everything it imports bound now, so that a
    //! missing dependency shows here and not in the middle of a run. An empty path loads
    //! nothing (the system would take it for the program itself).
    //!
    //! Elsewhere path is the file at path: a name without a slash is the file of that name in
    //! the current folder, never one found on the system's library path.
    //!
    //! On Windows a bare file name is looked for next to the program, in the system folders
    //! and on PATH; a library given with its folder has the DLLs it needs looked for in that
    //! folder first. The reasons a user can act on (no such file, a DLL it needs missing, a
    //! DLL for another processor) are spelt out.
    explicit SharedLibrary(const std::string& path);
    ~SharedLibrary();
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool IsLoaded() const { return handle_ != nullptr; }
    //! Why the library did not load; empty when it did.
    const std::string& Error() const { return error_; }
    //! When the library did not load because it is a Windows DLL built for the other word size
    //! (a 32-bit one in a 64-bit program, or the reverse): its bits, 32 or 64, read from its
    //! header. 0 otherwise; Error() then holds only the system's own text.
    int OtherBitness() const { return otherBitness_; }

    //! The address of the symbol exported as name; null when the library lacks it, or none is
    //! loaded.
    void* Symbol(const char* name) const;

private:
    void* handle_ = nullptr;
    std::string error_;
    int otherBitness_ = 0;
};

}  // namespace platform
