#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

//! The program's paths are UTF-8 everywhere. The C library takes them as they are on Linux, but
//! on Windows its narrow functions would read them in the local code page and garble every name
//! outside it; these open and name files through the wide functions there. For the files an
//! export writes, which go through the C library's streams.
class Utf8File {
public:
    //! std::fopen(path, mode) with a UTF-8 path; null with errno set when it fails.
    static std::FILE* Open(const std::string& path, const char* mode);
    //! The path as the standard library's filesystem functions take it.
    static std::filesystem::path Path(const std::string& path);
    //! The C library's text for an errno value.
    static std::string ErrorText(int error);
};
