/*
 * Opens files and builds filesystem paths from UTF-8 names, using the wide C runtime call on
 * Windows and plain fopen elsewhere.
 */
#include "export/Utf8File.h"

#include <string_view>
#include <system_error>

#ifdef _WIN32
#include "platform/WideText.h"
#endif

std::FILE* Utf8File::Open(const std::string& path, const char* mode) {
#ifdef _WIN32
    const std::string narrowMode(mode);
    return ::_wfopen(platform::Widen(path).c_str(),
                     std::wstring(narrowMode.begin(), narrowMode.end()).c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

std::filesystem::path Utf8File::Path(const std::string& path) {
    // Viewing the bytes as char8_t makes the path constructor decode UTF-8 rather than the native
    // narrow encoding.
    return std::filesystem::path(
        std::u8string_view(reinterpret_cast<const char8_t*>(path.data()), path.size()));
}

std::string Utf8File::ErrorText(int error) {
    return std::generic_category().message(error);
}
