#pragma once

#include <functional>

class MessageBoxes;

//! Runs action; an exception that escapes it is shown in a modal error box (captioned
//! "digirec") instead of ending the program. True when the action ran to its end. The faces
//! guard every handler where their event loop calls it, so that no exception ever unwinds
//! through a toolkit's own code, which is not built to survive that.
bool GuardedCall(MessageBoxes& boxes, const std::function<void()>& action);
