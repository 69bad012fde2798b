/*
 * Finds the documents folder, makes folders and joins paths, with UTF-8 strings at the interface;
 * Narrow and PathOf convert where Windows or std::filesystem needs another form. DocumentsFolder
 * only works out a name and does not check that the folder exists, so a caller that wants to write
 * there needs MakeFolders first. JoinPath works on the text alone.
 */
#include "platform/Folders.h"

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <shlobj.h>
#include <windows.h>

#include "platform/WideText.h"
#else
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#endif

namespace platform {

namespace {

#ifdef _WIN32
std::string Narrow(const wchar_t* wide) {
    // With -1 as the length the count includes the closing zero, so 1 means an empty text and 0 a
    // failure.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return std::string();
    std::string text(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
    // Drops the closing zero that was converted too: "C:\Docs" gives a size of 8 and a text of 7.
    text.resize(static_cast<size_t>(size) - 1);
    return text;
}

std::filesystem::path PathOf(const std::string& utf8) {
    return Widen(utf8);
}
#else
std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') return home;
    // With HOME unset or empty, the user database is asked for the folder.
    const passwd* user = ::getpwuid(::getuid());
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

//! The folder that a line XDG_DOCUMENTS_DIR="$HOME/Documents" of user-dirs.dirs names: an
//! absolute path or one relative to $HOME, as xdg-user-dirs writes them. Empty when absent.
std::string XdgDocumentsFolder(const std::string& home) {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is passed over in favour of ~/.config.
    const std::string config =
        configHome != nullptr && configHome[0] == '/' ? std::string(configHome) : home + "/.config";
    std::ifstream dirs(config + "/user-dirs.dirs");
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    for (std::string line; std::getline(dirs, line);) {
        // The key must start the line, so commented lines are skipped. The length check keeps the
        // key's own opening quote from being taken for the closing one.
        if (line.rfind(key, 0) != 0 || line.size() <= key.size() || line.back() != '"') continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        // Cuts the five characters of "$HOME": with home "/home/user", "$HOME/Papers" becomes
        // "/home/user/Papers".
        if (value.rfind("$HOME", 0) == 0) return home + value.substr(5);
        if (!value.empty() && value.front() == '/') return value;
    }
    return std::string();
}

std::filesystem::path PathOf(const std::string& utf8) {
    return utf8;
}
#endif

}  // namespace

std::string DocumentsFolder() {
#ifdef _WIN32
    wchar_t folder[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, folder))) {
        return std::string();
    }
    return Narrow(folder);
#else
    const std::string home = HomeFolder();
    if (home.empty()) return std::string();
    const std::string xdg = XdgDocumentsFolder(home);
    return xdg.empty() ? home + "/Documents" : xdg;
#endif
}

std::string MakeFolders(const std::string& path) {
    std::error_code error;
    const std::filesystem::path folder = PathOf(path);
    std::filesystem::create_directories(folder, error);
    if (!error && std::filesystem::is_directory(folder, error)) return std::string();
    // Without an error code it was is_directory() that said no, so there is no system text to pass
    // on.
    return error ? error.message() : "it is a file, not a folder";
}

std::string JoinPath(const std::string& folder, const std::string& name) {
#ifdef _WIN32
    constexpr char kSeparator = '\\';
#else
    constexpr char kSeparator = '/';
#endif
    // Windows takes "/" as well, so a folder given that way needs no second separator.
    const bool separated = !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
    std::string path = folder;
    // An empty folder gets no separator, since "/name" would point to the root instead of the
    // current folder.
    if (!folder.empty() && !separated) path.push_back(kSeparator);
    return path.append(name);
}

}  // namespace platform
