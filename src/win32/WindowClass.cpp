#include "win32/WindowClass.h"

#include <system_error>

WindowClass::WindowClass(const wchar_t* name, WNDPROC procedure, HBRUSH background)
    : name_(name), instance_(::GetModuleHandleW(nullptr)) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance_;
    windowClass.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = name;
    if (::RegisterClassExW(&windowClass) == 0) {
        throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                                "RegisterClassExW");
    }
}

// Fails, harmlessly, while a window of the class is still there; Windows then drops the class
// with the process.
WindowClass::~WindowClass() {
    ::UnregisterClassW(name_, instance_);
}
