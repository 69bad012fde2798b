/*
 * Implements the MessageBoxes interface with real Qt dialogs; it holds no state, and a call
 * returns only once its box is closed.
 */
#pragma once

#include "MessageBoxes.h"

//! The message boxes as the user sees them: a QMessageBox each, run modally.
class QtMessageBoxes : public MessageBoxes {
public:
    QMessageBox::StandardButton Question(QWidget* parent, const QString& caption,
                                         const QString& text, QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) override;
    // The result is Ok however the user closes the box, so it carries no decision.
    QMessageBox::StandardButton Warning(QWidget* parent, const QString& caption,
                                        const QString& text) override;
    QMessageBox::StandardButton Error(QWidget* parent, const QString& caption,
                                      const QString& text) override;
};
