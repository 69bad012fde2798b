#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace platform {

//! The requests to end the program: SIGINT, SIGTERM and SIGHUP (Ctrl+C, a closed terminal, a
//! dropped remote session); on Windows Ctrl+C, Ctrl+Break and closing the console. Each calls
//! onRequest on a thread of its own, which must only note it and wake the program's loop; no
//! handler code ever runs at an arbitrary moment.
class TerminationSignals {
public:
    //! Keeps the signals from interrupting any thread of the process from now on; must run
    //! before any other thread exists (threads inherit the mask). Nothing on Windows.
    static void Block();
    //! Lets writes to a closed pipe fail instead of ending the process (digirec ... | head).
    static void IgnoreBrokenPipes();

    //! Starts watching. Throws std::runtime_error when that is impossible; the signals then
    //! keep their usual effect (they end the process).
    explicit TerminationSignals(std::function<void()> onRequest);
    //! Starts watching, or says on standard error why it cannot and returns null: the
    //! signals then end the program unsaved, better than doing nothing at all.
    static std::unique_ptr<TerminationSignals> WatchOrSay(std::function<void()> onRequest);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    std::function<void()> onRequest_;
#ifndef _WIN32
    void Watch();
    std::atomic<bool> stopping_{false};
    std::thread watcher_;
#endif
};

}  // namespace platform
