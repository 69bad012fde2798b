#include "platform/SharedLibrary.h"

#include <utility>

#ifdef _WIN32
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/ErrorText.h"
#include "platform/WideText.h"
#else
#include <dlfcn.h>
#endif

namespace platform {

namespace {

#ifdef _WIN32
//! The path as LoadLibrary wants it: backslashes only (forward ones are common in scripts and
//! build tools, and the loader does not promise to accept them).
std::wstring WindowsPath(const std::string& path) {
    std::wstring wide = Widen(path);
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    return wide;
}

//! True when path says where the file is; a bare file name is looked for on the DLL search path.
bool HasFolder(const std::wstring& path) {
    return path.find_first_of(L"\\:") != std::wstring::npos;
}

std::wstring FullPath(const std::wstring& path) {
    const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    std::wstring full(size, L'\0');
    const DWORD length =
        size > 0 ? ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr) : 0;
    if (length == 0 || length >= size) return path;
    full.resize(length);
    return full;
}

//! The file that LoadLibrary takes for path: path itself when it names a folder, otherwise the
//! first one of that name next to the program, in the system folders or on PATH. Empty when
//! there is none.
std::wstring LocateFile(const std::wstring& path) {
    if (HasFolder(path)) {
        return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES ? path : L"";
    }
    wchar_t found[MAX_PATH] = {};
    const DWORD length = ::SearchPathW(nullptr, path.c_str(), nullptr, MAX_PATH, found, nullptr);
    return length > 0 && length < MAX_PATH ? std::wstring(found, length) : L"";
}

//! The processor a Windows image is built for (its PE header's machine field), or nothing when
//! the file is not a Windows executable or DLL at all.
std::optional<uint16_t> ImageMachine(const std::wstring& file) {
    std::ifstream in(std::filesystem::path(file), std::ios::binary);
    IMAGE_DOS_HEADER dos{};
    if (!in.read(reinterpret_cast<char*>(&dos), sizeof dos) || dos.e_magic != IMAGE_DOS_SIGNATURE) {
        return std::nullopt;
    }
    DWORD signature = 0;
    IMAGE_FILE_HEADER header{};
    in.seekg(dos.e_lfanew);
    if (!in.read(reinterpret_cast<char*>(&signature), sizeof signature) ||
        signature != IMAGE_NT_SIGNATURE ||
        !in.read(reinterpret_cast<char*>(&header), sizeof header)) {
        return std::nullopt;
    }
    return header.Machine;
}

#if defined(_M_ARM64) || defined(__aarch64__)
constexpr uint16_t kOwnMachine = IMAGE_FILE_MACHINE_ARM64;
#elif defined(_WIN64)
constexpr uint16_t kOwnMachine = IMAGE_FILE_MACHINE_AMD64;
#else
constexpr uint16_t kOwnMachine = IMAGE_FILE_MACHINE_I386;
#endif

std::string MachineName(uint16_t machine) {
    switch (machine) {
        case IMAGE_FILE_MACHINE_I386:
            return "32-bit (x86)";
        case IMAGE_FILE_MACHINE_AMD64:
            return "64-bit (x64)";
        case IMAGE_FILE_MACHINE_ARM64:
            return "64-bit ARM";
        case IMAGE_FILE_MACHINE_ARMNT:
            return "32-bit ARM";
        default: {
            char text[32];
            std::snprintf(text, sizeof text, "machine type 0x%04X", machine);
            return text;
        }
    }
}

//! Why LoadLibrary found no module: the file itself is missing, or a DLL it imports is.
std::string NotFoundReason(const std::wstring& path, const std::wstring& file) {
    if (!file.empty()) {
        return "the file is there, but a DLL it needs was not found (is the board vendor's "
               "software fully installed?)";
    }
    if (HasFolder(path)) return "no such file";
    return "not found next to the program, in the system folders or on PATH";
}

//! Why a file that LoadLibrary found is no DLL it can load into this process.
std::string FormatReason(const std::wstring& file) {
    const std::string own = MachineName(kOwnMachine);
    if (file.empty()) {
        return "not a Windows DLL, or one built for another processor (this program is " + own +
               ")";
    }
    const std::optional<uint16_t> machine = ImageMachine(file);
    if (!machine) return "not a Windows DLL at all";
    if (*machine != kOwnMachine) {
        return "it is a " + MachineName(*machine) + " DLL, and this program, being " + own +
               ", can load only a " + own + " build of it";
    }
    return "damaged, or a DLL it depends on is built for another processor";
}

//! The system's text for code; some stand for the file with "%1", which FormatMessage leaves.
std::string SystemText(DWORD code, const std::string& path) {
    std::string text = ErrorText(code);
    for (size_t at = text.find("%1"); at != std::string::npos;
         at = text.find("%1", at + path.size()))
        text.replace(at, 2, path);
    return "Windows error " + std::to_string(code) + ": " + text;
}

//! The bits of a DLL built for the x86 processors' other word size than this program's; 0 for
//! any other file.
int OtherBitness(const std::wstring& file) {
    const std::optional<uint16_t> machine = file.empty() ? std::nullopt : ImageMachine(file);
    if (!machine || *machine == kOwnMachine) return 0;
    if (*machine == IMAGE_FILE_MACHINE_I386 && kOwnMachine == IMAGE_FILE_MACHINE_AMD64) return 32;
    if (*machine == IMAGE_FILE_MACHINE_AMD64 && kOwnMachine == IMAGE_FILE_MACHINE_I386) return 64;
    return 0;
}

//! The reason a load failed with code, in terms a user can act on, with the system's own text.
//! A DLL of the other word size is told by its bits in otherBitness, with the system's text
//! alone as the reason (whatever code the system gave: Wine's 32-bit loader, for one, does not
//! always say 193).
std::string LoadFailureReason(const std::string& path, DWORD code, int& otherBitness) {
    const std::wstring windowsPath = WindowsPath(path);
    const std::wstring file = LocateFile(windowsPath);
    otherBitness = OtherBitness(file);
    if (otherBitness != 0) return SystemText(code, path);
    std::string reason;
    switch (code) {
        case ERROR_MOD_NOT_FOUND:
            reason = NotFoundReason(windowsPath, file);
            break;
        case ERROR_PROC_NOT_FOUND:
            reason =
                "a DLL it depends on lacks a function it needs (a DLL of another version "
                "next to it or on PATH?)";
            break;
        case ERROR_BAD_EXE_FORMAT:
            reason = FormatReason(file);
            break;
        default:
            return SystemText(code, path);
    }
    return reason + " (" + SystemText(code, path) + ")";
}

//! The library's handle, or null with the reason in reason (and the bits of a library of the
//! other word size in otherBitness).
void* Load(const std::string& path, std::string& reason, int& otherBitness) {
    std::wstring file = WindowsPath(path);
    // A library given with its folder has its own DLLs looked for in that folder first, as
    // a vendor's library kept in a folder of its own expects; a bare name goes the usual way.
    DWORD flags = 0;
    if (HasFolder(file)) {
        file = FullPath(file);
        flags = LOAD_WITH_ALTERED_SEARCH_PATH;
    }
    // No system message box for a DLL that cannot be loaded: the failure is reported here, and
    // a box would stall a run that has no one watching.
    DWORD oldMode = 0;
    const bool quiet =
        ::SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &oldMode);
    HMODULE module = ::LoadLibraryExW(file.c_str(), nullptr, flags);
    const DWORD error = ::GetLastError();
    if (quiet) ::SetThreadErrorMode(oldMode, nullptr);
    if (module == nullptr) reason = LoadFailureReason(path, error, otherBitness);
    return reinterpret_cast<void*>(module);
}

void* Find(void* handle, const char* name) {
    // Through void* so that the caller's cast to the real function type is a plain one.
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle), name));
}

void Unload(void* handle) {
    ::FreeLibrary(static_cast<HMODULE>(handle));
}
#else
//! path as dlopen is to take it: the file at path. dlopen looks a name without a slash up on the
//! system's library path, where a library of the same name would stand in for the file the user
//! named, so such a name is made a path into the current folder.
std::string FilePath(const std::string& path) {
    return path.find('/') == std::string::npos ? "./" + path : path;
}

void* Load(const std::string& path, std::string& reason, int& /*otherBitness*/) {
    // RTLD_NOW: a library with unresolvable dependencies fails here, not in the middle of a run.
    void* handle = ::dlopen(FilePath(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = ::dlerror();
        reason = error != nullptr ? error : "unknown error";
    }
    return handle;
}

void* Find(void* handle, const char* name) {
    return ::dlsym(handle, name);
}

void Unload(void* handle) {
    ::dlclose(handle);
}
#endif

}  // namespace

SharedLibrary::SharedLibrary(const std::string& path) {
    if (path.empty()) {
        error_ = "no file given";
        return;
    }
    handle_ = Load(path, error_, otherBitness_);
}

SharedLibrary::~SharedLibrary() {
    if (handle_ != nullptr) Unload(handle_);
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      error_(std::move(other.error_)),
      otherBitness_(other.otherBitness_) {}

void* SharedLibrary::Symbol(const char* name) const {
    return handle_ != nullptr ? Find(handle_, name) : nullptr;
}

}  // namespace platform
