#include "platform/TerminationSignals.h"

#include <cstdio>
#include <cstdlib>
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
std::atomic<TerminationSignals*> gWatcher{nullptr};

BOOL WINAPI OnConsoleControl(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
            if (TerminationSignals* watcher = gWatcher.load()) watcher->Request();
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

void TerminationSignals::Unblock() {}

void TerminationSignals::IgnoreBrokenPipes() {}

TerminationSignals::TerminationSignals(std::string waitingFor)
    : waitingFor_(std::move(waitingFor)) {
    gWatcher = this;
    if (!::SetConsoleCtrlHandler(OnConsoleControl, TRUE)) {
        gWatcher = nullptr;
        throw std::runtime_error("cannot watch for Ctrl+C and closing the console");
    }
}

TerminationSignals::~TerminationSignals() {
    ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    gWatcher = nullptr;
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

void TerminationSignals::Unblock() {
    const sigset_t set = TerminationSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void TerminationSignals::IgnoreBrokenPipes() {
    // The write then fails with EPIPE, and the line is dropped.
    ::signal(SIGPIPE, SIG_IGN);
}

TerminationSignals::TerminationSignals(std::string waitingFor)
    : waitingFor_(std::move(waitingFor)) {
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
        Request();
    }
}

#endif

void TerminationSignals::WaitingFor(std::string what) {
    std::lock_guard lock(mutex_);
    waitingFor_ = std::move(what);
}

void TerminationSignals::Forward(std::function<void()> onRequest) {
    bool pending = false;
    {
        std::lock_guard lock(mutex_);
        // The loop hears them now, whatever the start-up left said.
        waitingFor_.clear();
        onRequest_ = std::move(onRequest);
        pending = std::exchange(pending_, false);
    }
    if (pending) Request();
}

void TerminationSignals::Request() {
    std::unique_lock lock(mutex_);
    if (!waitingFor_.empty()) {
        // Nothing captured yet, and the wait cannot be cut short: the process ends now. What
        // it waited for is the one thing the user needs to know.
        std::fflush(stdout);
        std::fprintf(stderr, "digirec: ended by a termination request while waiting for %s\n",
                     waitingFor_.c_str());
        std::fflush(stderr);
        std::_Exit(EndedWhileWaiting);
    }
    if (!onRequest_) {
        pending_ = true;
        return;
    }
    const std::function<void()> onRequest = onRequest_;
    lock.unlock();
    onRequest();
}

std::unique_ptr<TerminationSignals> TerminationSignals::WatchOrSay(std::string waitingFor) {
    try {
        return std::make_unique<TerminationSignals>(std::move(waitingFor));
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "digirec: %s; they end the run without saving\n", error.what());
        return nullptr;
    }
}

}  // namespace platform
