#include "platform/ErrorText.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstring>
#endif

namespace platform {

#ifdef _WIN32
std::string ErrorText(uint32_t code) {
    char* text = nullptr;
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string result = length > 0 ? std::string(text, length) : "error " + std::to_string(code);
    if (text != nullptr) ::LocalFree(text);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == '.'))
        result.pop_back();
    return result;
}
#else
std::string ErrorText(uint32_t code) {
    char buffer[256] = {};
    // GNU strerror_r returns the text, which may or may not be in buffer.
    return strerror_r(static_cast<int>(code), buffer, sizeof buffer);
}
#endif

}  // namespace platform
