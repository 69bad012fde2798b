#include "qt/QtButton.h"

#include <QPushButton>

void QtButton::SetEnabled(bool enabled) {
    button_.setEnabled(enabled);
}

bool QtButton::Enabled() const {
    return button_.isEnabled();
}

void QtButton::SetVisible(bool visible) {
    button_.setVisible(visible);
}

// Whether the program made it visible, whether or not its window is shown yet.
bool QtButton::Visible() const {
    return !button_.isHidden();
}
