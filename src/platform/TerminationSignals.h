#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

//! The requests to end the program: SIGINT, SIGTERM and SIGHUP (Ctrl+C, a closed terminal, a
//! dropped remote session); on Windows Ctrl+C, Ctrl+Break and closing the console. Heard on a
//! thread of their own from the start of the process, so that no handler code ever runs at an
//! arbitrary moment and no start-up step that hangs can make the program deaf to them.
//!
//! While the program waits for something it cannot interrupt (a device library to load, a
//! board list, the start of a run: WaitingFor()), a request ends the process at once, with
//! one line on standard error saying what it was waiting for, and exit status 1: nothing has
//! been captured yet. Once a run can hear it (Forward()), a request goes to the program's loop,
//! which stops and saves the run.
class TerminationSignals {
public:
    //! The exit status of a process ended while it waited.
    static constexpr int EndedWhileWaiting = 1;

    //! Keeps the signals from interrupting any thread of the process from now on; must run
    //! before any other thread exists (threads inherit the mask). Nothing on Windows.
    static void Block();
    //! Gives the signals their usual effect again on the calling thread, for work that heard
    //! them for a while only (a command's TerminationFlag). Nothing on Windows.
    static void Unblock();
    //! Lets writes to a closed pipe fail instead of ending the process (digirec ... | head).
    static void IgnoreBrokenPipes();

    //! Starts watching, waiting for waitingFor. Throws std::runtime_error when that is
    //! impossible; the signals then keep their usual effect (they end the process).
    explicit TerminationSignals(std::string waitingFor);
    //! Starts watching, or says on standard error why it cannot and returns null: the
    //! signals then end the program unsaved, better than doing nothing at all.
    static std::unique_ptr<TerminationSignals> WatchOrSay(std::string waitingFor);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    //! What the program waits for now, in words ("the device library ... to load"); empty
    //! when it waits for nothing that a request could not interrupt.
    void WaitingFor(std::string what);
    //! From now on each request calls onRequest (on the watching thread), which must only note
    //! it and wake the program's loop; a request that came meanwhile is passed on at once. The
    //! program waits for nothing uninterruptible any more.
    void Forward(std::function<void()> onRequest);

    //! A request arrived (called by the watcher).
    void Request();

private:
    std::mutex mutex_;  //!< Protects the three below
    std::string waitingFor_;
    std::function<void()> onRequest_;
    bool pending_ = false;  //!< A request came while there was neither a wait nor a loop
#ifndef _WIN32
    void Watch();
    std::atomic<bool> stopping_{false};
    std::thread watcher_;
#endif
};

}  // namespace platform
