#include "platform/TerminationSignals.h"

#include <cstdio>
#include <stdexcept>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <system_error>
#endif

namespace platform {

#ifdef _WIN32

namespace {

// The console calls its control handler on a thread of its own, with no context of ours.
std::function<void()>* gRequest = nullptr;

BOOL WINAPI OnConsoleControl(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
            if (gRequest != nullptr) (*gRequest)();
            // Closing the console ends the process once this returns; the program's loop
            // has been told and stops the run meanwhile.
            if (event == CTRL_CLOSE_EVENT) ::Sleep(INFINITE);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

void TerminationSignals::Block() {}

void TerminationSignals::IgnoreBrokenPipes() {}

TerminationSignals::TerminationSignals(std::function<void()> onRequest)
    : onRequest_(std::move(onRequest)) {
    gRequest = &onRequest_;
    if (!::SetConsoleCtrlHandler(OnConsoleControl, TRUE)) {
        gRequest = nullptr;
        throw std::runtime_error("cannot watch for Ctrl+C and closing the console");
    }
}

TerminationSignals::~TerminationSignals() {
    ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    gRequest = nullptr;
}

#else

namespace {

sigset_t TerminationSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // A closed terminal or a dropped remote session: the commonest end of a long run.
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

void TerminationSignals::Block() {
    const sigset_t set = TerminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void TerminationSignals::IgnoreBrokenPipes() {
    // The write then fails with EPIPE, and the line is dropped.
    ::signal(SIGPIPE, SIG_IGN);
}

TerminationSignals::TerminationSignals(std::function<void()> onRequest)
    : onRequest_(std::move(onRequest)) {
    try {
        watcher_ = std::thread([this] { Watch(); });
    } catch (const std::system_error& error) {
        const sigset_t set = TerminationSet();
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        throw std::runtime_error(std::string("cannot watch for SIGINT, SIGTERM and SIGHUP: ") +
                                 error.code().message());
    }
}

TerminationSignals::~TerminationSignals() {
    stopping_ = true;
    // Handed to the watcher alone (every thread blocks the set), which then sees stopping_.
    pthread_kill(watcher_.native_handle(), SIGHUP);
    watcher_.join();
}

void TerminationSignals::Watch() {
    const sigset_t set = TerminationSet();
    for (;;) {
        int received = 0;
        if (sigwait(&set, &received) != 0) continue;
        if (stopping_) return;
        onRequest_();
    }
}

#endif

std::unique_ptr<TerminationSignals> TerminationSignals::WatchOrSay(
    std::function<void()> onRequest) {
    try {
        return std::make_unique<TerminationSignals>(std::move(onRequest));
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "digirec: %s; they end the run without saving\n", error.what());
        return nullptr;
    }
}

}  // namespace platform
