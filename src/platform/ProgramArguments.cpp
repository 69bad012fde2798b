/*
 * Builds the argument list without the program name, converting from UTF-16 on Windows and copying
 * argv elsewhere.
 */
#include "platform/ProgramArguments.h"

#ifdef _WIN32
#include <windows.h>
// windows.h first: shellapi.h builds on it.
#include <shellapi.h>
#endif

namespace platform {

#ifdef _WIN32

namespace {

std::string Narrow(const wchar_t* wide) {
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    // 0 means the conversion failed and 1 an empty argument, as the terminator is counted; both
    // give an empty string.
    if (length <= 1) return {};
    std::string utf8(static_cast<size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), length, nullptr, nullptr);
    utf8.pop_back();  // the terminator counted in length
    return utf8;
}

}  // namespace

std::vector<std::string> ProgramArguments(int, char**) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    if (wide == nullptr) return arguments;
    for (int k = 1; k < count; ++k) arguments.push_back(Narrow(wide[k]));
    ::LocalFree(wide);
    return arguments;
}

#else

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    // With argc 0 there is no name to skip, and the range is empty.
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

#endif

}  // namespace platform
