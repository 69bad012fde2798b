#pragma once

#include <string>

//! The form's modal message boxes, behind a seam so that each face shows its own and tests
//! can answer them. Each call returns the button that closed the box (None when it was closed
//! any other way). A face's boxes keep the form's thread dispatching events and messages while
//! they are open.
class MessageBoxes {
public:
    enum Button : unsigned { None = 0, Ok = 1, Yes = 2, No = 4, Cancel = 8 };

    virtual ~MessageBoxes() = default;

    //! A question with the given buttons (a mask of Button); defaultButton is what Enter
    //! presses.
    virtual Button Question(const std::string& caption, const std::string& text, unsigned buttons,
                            Button defaultButton) = 0;
    //! A warning with an OK button.
    virtual Button Warning(const std::string& caption, const std::string& text) = 0;
    //! An error with an OK button.
    virtual Button Error(const std::string& caption, const std::string& text) = 0;

protected:
    MessageBoxes() = default;
    MessageBoxes(const MessageBoxes&) = default;
    MessageBoxes& operator=(const MessageBoxes&) = default;
};
