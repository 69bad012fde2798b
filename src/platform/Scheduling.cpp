#include "platform/Scheduling.h"

#include <chrono>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#endif

namespace platform {

#ifdef _WIN32
void RaiseThreadPriority() { ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_HIGHEST); }
void RaiseProcessPriority() { ::SetPriorityClass(::GetCurrentProcess(), HIGH_PRIORITY_CLASS); }
#else
void RaiseThreadPriority() {
    // Highest within the normal scheduling class: a lower nice value for this thread alone
    // (Linux gives each thread its own nice value). Refused without the privilege; ignored.
    (void)setpriority(PRIO_PROCESS, 0, -10);
}

void RaiseProcessPriority() {
    // Linux keeps a nice value per thread and new threads inherit their creator's, so raising
    // the calling (UI) thread before the workers are created lifts the whole process. Same
    // best effort as above.
    (void)setpriority(PRIO_PROCESS, 0, -5);
}
#endif

void Sleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace platform
