#pragma once

#include <functional>

class MessageBoxes;
class QWidget;

//! Runs action; an exception that escapes it is shown in a modal error box (captioned with
//! the application's name) instead of ending the program. True when the action ran to its
//! end. Handlers are guarded where Qt calls them, so that no exception ever unwinds through
//! Qt's own code, which is not built to survive that.
bool GuardedCall(MessageBoxes& boxes, QWidget* parent, const std::function<void()>& action);
