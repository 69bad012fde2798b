/*
 * Puts each kind of message box on screen as one blocking QMessageBox; the three overrides choose
 * icon and buttons, and Show() does the rest.
 */
#include "QtMessageBoxes.h"

namespace {

QMessageBox::StandardButton Show(QMessageBox::Icon icon, QWidget* parent, const QString& caption,
                                 const QString& text, QMessageBox::StandardButtons buttons,
                                 QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, caption, text, buttons, parent);
    // Takes effect only if defaultButton is among buttons; Qt ignores one the box does not have.
    box.setDefaultButton(defaultButton);
    // exec() returns a StandardButton value as an int; the cast holds because no custom buttons
    // are added to the box.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

QMessageBox::StandardButton QtMessageBoxes::Question(QWidget* parent, const QString& caption,
                                                     const QString& text,
                                                     QMessageBox::StandardButtons buttons,
                                                     QMessageBox::StandardButton defaultButton) {
    return Show(QMessageBox::Question, parent, caption, text, buttons, defaultButton);
}

QMessageBox::StandardButton QtMessageBoxes::Warning(QWidget* parent, const QString& caption,
                                                    const QString& text) {
    // As the sole button, OK is also what Escape or closing the box returns.
    return Show(QMessageBox::Warning, parent, caption, text, QMessageBox::Ok, QMessageBox::Ok);
}

QMessageBox::StandardButton QtMessageBoxes::Error(QWidget* parent, const QString& caption,
                                                  const QString& text) {
    return Show(QMessageBox::Critical, parent, caption, text, QMessageBox::Ok, QMessageBox::Ok);
}
