#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

//! A file the export writes, made whole or not at all: the bytes go to a temporary file beside
//! it, which Commit() closes and renames to the real name. Until then an earlier file of that
//! name is left as it was; an export that fails or is abandoned removes its temporary file, so
//! no viewer ever opens half an export.
//!
//! Failures come back as text that names the file and says why, for the user.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    //! Starts the file for path (UTF-8). Empty, or why it cannot be written.
    std::string Create(const std::string& path);
    //! Appends bytes. Empty, or why they could not be written.
    std::string Write(const void* data, size_t bytes);
    //! Closes the file and gives it its name, replacing any file of that name. Empty, or why
    //! not (the temporary file is gone then too).
    std::string Commit();
    //! Gives the file up: the temporary file is removed; path is left as it was.
    void Discard();

private:
    std::string Fail(const std::string& what, int error);

    std::string path_;
    std::string temporary_;
    std::FILE* file_ = nullptr;
};
