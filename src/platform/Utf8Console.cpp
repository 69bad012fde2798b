#include "platform/Utf8Console.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {

#ifdef _WIN32

Utf8Console::Utf8Console() {
    // 0: the process has no console (digirecw.exe, output into a file); nothing to switch.
    const UINT current = ::GetConsoleOutputCP();
    if (current == 0 || current == CP_UTF8) return;
    if (::SetConsoleOutputCP(CP_UTF8)) previous_ = current;
}

void Utf8Console::Restore() {
    if (previous_ != 0) ::SetConsoleOutputCP(previous_);
    previous_ = 0;
}

#else

Utf8Console::Utf8Console() = default;

void Utf8Console::Restore() {}

#endif

Utf8Console::~Utf8Console() {
    Restore();
}

}  // namespace platform
