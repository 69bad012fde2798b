#pragma once

#include <cstdint>

namespace platform {

//! Raises the calling thread to the highest normal priority. Best effort: an unprivileged
//! process may be refused, and the capture runs on regardless.
void RaiseThreadPriority();
//! Puts the whole process into the high priority class. Best effort, as above.
void RaiseProcessPriority();
//! Suspends the calling thread for at least ms milliseconds.
void Sleep(uint32_t ms);

}  // namespace platform
