/*
 * Turns an error code into words: the two codes declared in the header are matched first, and the
 * rest go to SystemText, which asks FormatMessageA on Windows and strerror_r elsewhere.
 */
#include "platform/ErrorText.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstring>
#endif

namespace platform {

namespace {

#ifdef _WIN32
std::string SystemText(uint32_t code) {
    char* text = nullptr;
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string result = length > 0 ? std::string(text, length) : "error " + std::to_string(code);
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate text, so it must be freed here,
    // after the copy.
    if (text != nullptr) ::LocalFree(text);
    // Trailing full stops and line breaks go, so that the text fits inside a longer message.
    while (!result.empty() &&
           (result.back() == '\n' || result.back() == '\r' || result.back() == '.'))
        result.pop_back();
    return result;
}
#else
std::string SystemText(uint32_t code) {
    char buffer[256] = {};
    // GNU strerror_r returns the text, which may or may not be in buffer.
    return strerror_r(static_cast<int>(code), buffer, sizeof buffer);
}
#endif

}  // namespace

std::string ErrorText(uint32_t code) {
    if (code == kErrorIsFolder) return "it is a folder";
    if (code == kErrorNotAFile) return "it is not a regular file (a device, a pipe or a socket)";
    return SystemText(code);
}

}  // namespace platform
