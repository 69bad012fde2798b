/*
 * Prints each box on standard error as one "digirec:" line and answers at once, so that a caller
 * written for a modal box goes on without waiting.
 */
#include "ConsoleMessageBoxes.h"

#include <cstdio>

namespace {

void Print(const QString& caption, const QString& text) {
    const QString line = caption.isEmpty() ? text : caption + QStringLiteral(": ") + text;
    // The temporary byte array lives until the end of this statement, so the pointer stays valid
    // for fprintf.
    std::fprintf(stderr, "digirec: %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

}  // namespace

QMessageBox::StandardButton ConsoleMessageBoxes::Question(QWidget*, const QString& caption,
                                                          const QString& text,
                                                          QMessageBox::StandardButtons,
                                                          QMessageBox::StandardButton defaultButton) {
    Print(caption, text);
    // The caller's default decides what happens: FormCloseQuery in the main form passes Yes, which
    // stops the run before closing.
    return defaultButton;
}

QMessageBox::StandardButton ConsoleMessageBoxes::Warning(QWidget*, const QString& caption,
                                                         const QString& text) {
    Print(caption, text);
    return QMessageBox::Ok;
}

QMessageBox::StandardButton ConsoleMessageBoxes::Error(QWidget*, const QString& caption,
                                                       const QString& text) {
    Print(caption, text);
    return QMessageBox::Ok;
}
