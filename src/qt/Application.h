#pragma once

#include <QApplication>

class MessageBoxes;

//! The application object. An exception that escapes an event, message or timer handler is
//! shown in a modal error box and event dispatch goes on: one failing handler must not take
//! the capture program down while a run may be in progress. (The window guards its own
//! handlers where Qt calls them; this is the last resort for everything else.)
class Application : public QApplication {
    Q_OBJECT

public:
    //! argc and argv must outlive the application, as QApplication requires.
    Application(int& argc, char** argv, MessageBoxes& boxes);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    MessageBoxes& boxes_;
};
