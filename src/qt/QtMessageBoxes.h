#pragma once

#include "form/MessageBoxes.h"

//! The message boxes as the user sees them: a QMessageBox each, run modally over the active
//! window (which keeps events and the workers' messages flowing while it is open).
class QtMessageBoxes : public MessageBoxes {
public:
    Button Question(const std::string& caption, const std::string& text, unsigned buttons,
                    Button defaultButton) override;
    Button Warning(const std::string& caption, const std::string& text) override;
    Button Error(const std::string& caption, const std::string& text) override;
};
