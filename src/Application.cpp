/*
 * Passes Qt event delivery through Guard, and so through GuardedCall.
 */
#include "Application.h"

#include "GuardedCall.h"

Application::Application(int& argc, char** argv, MessageBoxes& boxes)
    : QApplication(argc, argv), boxes_(boxes) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    // Stays false if the base notify does not return normally.
    bool handled = false;
    Guard([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

bool Application::Guard(const std::function<void()>& action) {
    return GuardedCall(boxes_, activeWindow(), action);
}
