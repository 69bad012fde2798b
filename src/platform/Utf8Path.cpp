/*
 * Converts between UTF-8 strings and filesystem paths, and opens C files by UTF-8 name.
 */
#include "platform/Utf8Path.h"

#include <string_view>

#ifdef _WIN32
#include "platform/WideText.h"
#endif

namespace platform {

std::filesystem::path Utf8Path(const std::string& path) {
    // Viewing the bytes as char8_t selects the constructor that reads UTF-8.
    return std::filesystem::path(
        std::u8string_view(reinterpret_cast<const char8_t*>(path.data()), path.size()));
}

std::string Utf8Text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

std::FILE* OpenStdioFile(const std::string& path, const char* mode) {
#ifdef _WIN32
    // _wfopen takes both arguments wide.
    return _wfopen(Widen(path).c_str(), Widen(mode).c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

}  // namespace platform
