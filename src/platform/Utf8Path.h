#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace platform {

//! The program's paths are UTF-8 everywhere; the standard library's filesystem functions take
//! a narrow path in the local code page on Windows, which would garble every name outside it.
//! This is a UTF-8 path as they take it on every system.
std::filesystem::path Utf8Path(const std::string& path);

//! A path from the filesystem functions as the program's UTF-8 text.
std::string Utf8Text(const std::filesystem::path& path);

//! std::fopen for a UTF-8 path on every system; mode as fopen takes it ("wb"). Null when it
//! cannot be opened, errno saying why.
std::FILE* OpenStdioFile(const std::string& path, const char* mode);

}  // namespace platform
