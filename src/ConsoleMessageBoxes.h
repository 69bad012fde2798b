#pragma once

#include "MessageBoxes.h"

//! The message boxes of a run without a window: nobody could answer them, so each is printed
//! on standard error and answered with its default button.
class ConsoleMessageBoxes : public MessageBoxes {
public:
    QMessageBox::StandardButton Question(QWidget* parent, const QString& caption,
                                         const QString& text, QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) override;
    QMessageBox::StandardButton Warning(QWidget* parent, const QString& caption,
                                        const QString& text) override;
    QMessageBox::StandardButton Error(QWidget* parent, const QString& caption,
                                      const QString& text) override;
};
