#pragma once

#include <string>

namespace platform {

//! Whether a window can be shown: asked before the window toolkit is loaded, which would end
//! the process when it finds no display.
class DisplayProbe {
public:
    //! True on Windows; elsewhere when QT_QPA_PLATFORM chooses a platform, or when DISPLAY or
    //! WAYLAND_DISPLAY names a display whose server accepts a connection.
    static bool Available();
    //! Whether the X11 display named (DISPLAY's syntax, "[host]:number[.screen]") answers.
    static bool X11Answers(const std::string& display);
    //! Whether the Wayland display named (WAYLAND_DISPLAY's syntax) answers.
    static bool WaylandAnswers(const std::string& display);
};

}  // namespace platform
