/*
 * Asks the operating system afresh at each call about a stream's terminal or the available memory;
 * a query that fails gives false or 0, not an error.
 */
#include "platform/Terminal.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <sys/sysinfo.h>
#include <unistd.h>
#endif

namespace platform {

bool IsTerminal(std::FILE* stream) {
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

size_t TerminalColumns(std::FILE* stream) {
#ifdef _WIN32
    CONSOLE_SCREEN_BUFFER_INFO info{};
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    if (GetConsoleScreenBufferInfo(handle, &info) == 0) return 0;
    // Both edges are inclusive, hence the + 1: Left 0 and Right 79 make 80 columns.
    return static_cast<size_t>(info.srWindow.Right - info.srWindow.Left + 1);
#else
    winsize size{};
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
#endif
}

uint64_t AvailableMemoryBytes() {
#ifdef _WIN32
    MEMORYSTATUSEX status{};
    // GlobalMemoryStatusEx fails unless the size is set beforehand.
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status) == 0) return 0;
    return status.ullAvailPhys;
#else
    // What the kernel counts as available: free memory and the caches it can drop.
    std::FILE* meminfo = std::fopen("/proc/meminfo", "r");
    if (meminfo != nullptr) {
        char line[256];
        unsigned long long kib = 0;
        while (std::fgets(line, sizeof line, meminfo) != nullptr) {
            if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) break;
        }
        std::fclose(meminfo);
        if (kib > 0) return uint64_t{kib} * 1024;
    }
    // Reached when the file cannot be opened or yields no figure; freeram leaves out the droppable
    // caches.
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return 0;
    // Widened before the multiplication, which could overflow a 32-bit unsigned long.
    return uint64_t{info.freeram} * info.mem_unit;
#endif
}

}  // namespace platform
