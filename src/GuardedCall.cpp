/*
 * Runs a handler and turns an exception that leaves it into an error box and a false result.
 */
#include "GuardedCall.h"

#include <QCoreApplication>
#include <exception>

#include "MessageBoxes.h"

namespace {

void ShowError(MessageBoxes& boxes, QWidget* parent, const QString& text) {
    boxes.Error(parent, QCoreApplication::applicationName(), text);
}

}  // namespace

bool GuardedCall(MessageBoxes& boxes, QWidget* parent, const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const std::exception& error) {
        // The box is shown inside the catch block, while error and its text still exist.
        ShowError(boxes, parent, QString::fromUtf8(error.what()));
    } catch (...) {
        ShowError(boxes, parent, QStringLiteral("An unknown error occurred."));
    }
    return false;
}
