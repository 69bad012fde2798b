/*
 * Shows questions, warnings and errors as modal QMessageBox dialogs. The three methods differ in
 * icon and buttons and share Show, which translates the caller's button bits to Qt's, waits for
 * the answer and translates it back through the same table.
 */
#include "qt/QtMessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <array>
#include <utility>

namespace {

// Both directions read this table, so a button missing here would be neither shown nor reported.
constexpr std::array<std::pair<MessageBoxes::Button, QMessageBox::StandardButton>, 4> kButtons{{
    {MessageBoxes::Ok, QMessageBox::Ok},
    {MessageBoxes::Yes, QMessageBox::Yes},
    {MessageBoxes::No, QMessageBox::No},
    {MessageBoxes::Cancel, QMessageBox::Cancel},
}};

// Ok | Cancel, say, matches the first and last rows and gives Qt's Ok | Cancel; bits with no row
// are dropped.
QMessageBox::StandardButtons ToQt(unsigned buttons) {
    QMessageBox::StandardButtons result;
    for (const auto& [ours, qt] : kButtons) {
        if ((buttons & ours) != 0) result |= qt;
    }
    return result;
}

// A result that matches no row gives None.
MessageBoxes::Button FromQt(int pressed) {
    for (const auto& [ours, qt] : kButtons) {
        if (pressed == qt) return ours;
    }
    return MessageBoxes::None;
}

MessageBoxes::Button Show(QMessageBox::Icon icon, const std::string& caption,
                          const std::string& text, unsigned buttons,
                          MessageBoxes::Button defaultButton) {
    QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text),
                    ToQt(buttons), QApplication::activeWindow());
    // Qt wants one button here, not a set, so the flags are cast back; defaultButton must
    // therefore be a single button.
    box.setDefaultButton(static_cast<QMessageBox::StandardButton>(ToQt(defaultButton).toInt()));
    return FromQt(box.exec());
}

}  // namespace

MessageBoxes::Button QtMessageBoxes::Question(const std::string& caption, const std::string& text,
                                              unsigned buttons, Button defaultButton) {
    return Show(QMessageBox::Question, caption, text, buttons, defaultButton);
}

MessageBoxes::Button QtMessageBoxes::Warning(const std::string& caption, const std::string& text) {
    return Show(QMessageBox::Warning, caption, text, Ok, Ok);
}

MessageBoxes::Button QtMessageBoxes::Error(const std::string& caption, const std::string& text) {
    return Show(QMessageBox::Critical, caption, text, Ok, Ok);
}
