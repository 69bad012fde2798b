/*
 * Runs Qt's event delivery inside GuardedCall.
 */
#include "qt/Application.h"

#include "form/GuardedCall.h"

Application::Application(int& argc, char** argv, MessageBoxes& boxes)
    : QApplication(argc, argv), boxes_(boxes) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    // Stays false when the handler throws, so the event counts as unhandled.
    bool handled = false;
    GuardedCall(boxes_, [&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
