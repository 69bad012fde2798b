/*
 * Runs one program at a time to its end and reports its outcome, output and cost. Run forks; the
 * child sends its output to two scratch files and execs, while the parent waits in AwaitEnd on a
 * pidfd, with a time limit. The child is reaped afterwards by wait4, which also yields its
 * resource usage, and only then are the files read back. Files rather than pipes mean the child
 * cannot block on a full pipe while nobody reads.
 */
#include "ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ScopedPath.h"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

//! In the child, between fork and exec: only async-signal-safe calls, then exec or _exit.
[[noreturn]] void BecomeChild(const std::vector<std::string>& argv,
                              const ChildProcess::Options& options, const std::string& outPath,
                              const std::string& errPath) {
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // 127 is also the status when exec fails, so the parent sees either failure as an ordinary
    // exit status.
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(127);
    const int devNull = ::open("/dev/null", O_RDONLY);
    if (devNull >= 0) ::dup2(devNull, 0);
    for (const std::string& name : options.unsetEnvironment) ::unsetenv(name.c_str());
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // execv needs the closing null and takes args[0] as a path, without searching PATH.
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
}

//! The child's resident memory now (VmRSS), in bytes; 0 when it cannot be read.
uint64_t Resident(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // The kernel gives the figure in kB: "VmRSS: 1234 kB" becomes 1263616 bytes.
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtoull(line.c_str() + 6, nullptr, 10) * 1024;
    }
    return 0;
}

//! Waits for the child's end without polling in steps, so the wall time ends when it ends; in
//! steps of a second only to look at its memory or to interrupt it.
bool AwaitEnd(pid_t pid, const ChildProcess::Options& options) {
    const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidFd < 0) return true;  // old kernel: wait4 below waits without a limit
    // With neither wish set, one poll covers the whole time left.
    const bool stepped =
        options.residentEachSecond != nullptr || options.interruptAfter.count() > 0;
    const Clock::time_point start = Clock::now();
    bool interrupted = false;
    pollfd entry{pidFd, POLLIN, 0};
    int ready = 0;
    for (;;) {
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        const auto left = std::chrono::milliseconds(options.limit) - waited;
        if (left.count() <= 0) break;
        // The last step is cut to the time left: with a limit of 900 s and 899.4 s gone, it lasts
        // 600 ms.
        const auto step = stepped ? std::min(left, std::chrono::milliseconds(1000)) : left;
        ready = ::poll(&entry, 1, static_cast<int>(step.count()));
        if (ready > 0) break;
        // A signal to the driver merely ends the step early; another error gives up, and the
        // caller then treats the child as timed out.
        if (ready < 0 && errno != EINTR) break;
        if (options.residentEachSecond != nullptr)
            options.residentEachSecond->push_back(Resident(pid));
        if (!interrupted && options.interruptAfter.count() > 0 &&
            Clock::now() - start >= options.interruptAfter) {
            ::kill(pid, SIGINT);
            // Sent once. It is checked only between steps, so it may come up to about a second
            // late.
            interrupted = true;
        }
    }
    ::close(pidFd);
    // A readable pidfd means the child has ended, but it is not reaped yet: its status and usage
    // wait for wait4.
    return ready > 0;
}

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6;
}

}  // namespace

std::string ChildOutcome::Describe() const {
    std::ostringstream text;
    // Tested first, because a child killed at the limit also has a signal, SIGKILL.
    if (timedOut)
        text << "timed out";
    else if (signal != 0)
        text << "killed by signal " << signal;
    else
        text << "exit status " << exitCode;
    std::string tail = err.size() > 600 ? err.substr(err.size() - 600) : err;
    while (!tail.empty() && tail.back() == '\n') tail.pop_back();
    if (!tail.empty()) text << ": " << tail;
    return text.str();
}

ChildOutcome ChildProcess::Run(const std::vector<std::string>& argv, const Options& options) {
    if (argv.empty()) throw std::invalid_argument("no program to run");
    // The name holds the driver's pid, not the child's, so within one process runs sharing a
    // scratchDir must follow one another.
    const std::string stem = options.scratchDir + "/child-" + std::to_string(::getpid());
    const ScopedPath outFile(stem + ".out");
    const ScopedPath errFile(stem + ".err");

    ChildOutcome outcome;
    const Clock::time_point start = Clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) BecomeChild(argv, options, outFile.Path(), errFile.Path());

    if (!AwaitEnd(pid, options)) {
        outcome.timedOut = true;
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    rusage usage{};
    // Needed after a kill too, or the child would stay a zombie and its usage would be lost.
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    outcome.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    outcome.userSeconds = Seconds(usage.ru_utime);
    outcome.systemSeconds = Seconds(usage.ru_stime);
    outcome.cpuSeconds = outcome.userSeconds + outcome.systemSeconds;
    // Linux gives ru_maxrss in KiB.
    outcome.peakRssBytes = static_cast<uint64_t>(usage.ru_maxrss) * 1024;
    if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    outcome.out = ReadAll(outFile.Path());
    outcome.err = ReadAll(errFile.Path());
    return outcome;
}

}  // namespace bench
