#pragma once

#include "form/MessageBoxes.h"

//! The message boxes as the user sees them: MessageBoxW over the thread's active window. Its
//! own modal loop keeps dispatching the window's messages (the workers' posts, the timer)
//! while a box is open.
class Win32MessageBoxes : public MessageBoxes {
public:
    //! Throws std::invalid_argument for a set of buttons that no Windows message box has.
    Button Question(const std::string& caption, const std::string& text, unsigned buttons,
                    Button defaultButton) override;
    Button Warning(const std::string& caption, const std::string& text) override;
    Button Error(const std::string& caption, const std::string& text) override;
};
