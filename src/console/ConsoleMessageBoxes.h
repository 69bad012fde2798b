#pragma once

#include "form/MessageBoxes.h"

//! The message boxes of a run without a window: nobody could answer them, so each is printed
//! on standard error and answered with its default button.
class ConsoleMessageBoxes : public MessageBoxes {
public:
    Button Question(const std::string& caption, const std::string& text, unsigned buttons,
                    Button defaultButton) override;
    Button Warning(const std::string& caption, const std::string& text) override;
    Button Error(const std::string& caption, const std::string& text) override;
};
