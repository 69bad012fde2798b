/*
 * Converts UTF-8 to UTF-16 for Windows in two calls, one to measure and one to fill.
 */
#include "platform/WideText.h"

#ifdef _WIN32
#include <windows.h>

namespace platform {

std::wstring Widen(const std::string& utf8) {
    // MultiByteToWideChar treats a length of 0 as an error.
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

}  // namespace platform
#endif
