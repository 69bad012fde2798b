/*
 * Checks a thread object that is made without running. Resume starts it, Terminate raises a flag
 * that the body has to poll, and WaitFor and WaitForEnd wait for its end; an exception that leaves
 * the body is kept for Failure. LambdaThread lets each test supply the body as a function. The
 * last test makes the system refuse a new thread and checks that the object still counts as never
 * started.
 */
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>

namespace {

class LambdaThread : public platform::Thread {
public:
    explicit LambdaThread(std::function<void(LambdaThread&)> body) : body_(std::move(body)) {}
    // The wait belongs in this destructor: body_ is destroyed before the base class's destructor
    // runs, and Execute may still be using it.
    ~LambdaThread() override { JoinBeforeDestruction(); }

protected:
    void Execute() override { body_(*this); }

private:
    std::function<void(LambdaThread&)> body_;
};

}  // namespace

TEST(Thread, IsCreatedSuspendedAndRunsOnResume) {
    std::atomic<int> runs{0};
    LambdaThread thread([&](LambdaThread&) { ++runs; });
    EXPECT_FALSE(thread.Started());
    EXPECT_TRUE(thread.WaitForEnd(0)) << "a thread never started has nothing to wait for";
    EXPECT_EQ(runs, 0);
    thread.Resume();
    // A second Resume must not run the body again, so runs ends at 1.
    thread.Resume();
    thread.WaitFor();
    EXPECT_TRUE(thread.Ended());
    EXPECT_EQ(runs, 1);
}

TEST(Thread, TerminateOnlySetsTheFlagThatExecuteReads) {
    platform::Semaphore go(0, 1);
    LambdaThread thread([&](LambdaThread& self) {
        while (!self.Terminated()) go.Wait(1);
    });
    thread.Resume();
    EXPECT_FALSE(thread.WaitForEnd(20));
    thread.Terminate();
    EXPECT_TRUE(thread.WaitForEnd(platform::kInfinite));
}

TEST(Thread, AnExceptionEndsTheThreadAtThatPointAndIsKept) {
    std::atomic<bool> after{false};
    LambdaThread thread([&](LambdaThread&) {
        throw std::runtime_error("out of memory");
        after = true;
    });
    thread.Resume();
    ASSERT_TRUE(thread.WaitForEnd(platform::kInfinite));
    EXPECT_FALSE(after);
    ASSERT_TRUE(thread.Failure());
    EXPECT_THROW(std::rethrow_exception(thread.Failure()), std::runtime_error);
}

#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <system_error>
#include <thread>
#include <vector>

TEST(Thread, OneTheSystemRefusesIsNeverStartedAndNeedsNoWait) {
    // No room for another thread's stack: the address space may grow by a few pages only.
    // (The sanitizers' own bookkeeping would not survive such a limit.) The stacks of threads
    // that ended earlier are kept for reuse; busy threads take them first.
    std::atomic<bool> done{false};
    std::vector<std::thread> busy;
    for (int i = 0; i < 16; ++i) {
        busy.emplace_back([&] {
            while (!done.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    }
    size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    rlimit previous{};
    ::getrlimit(RLIMIT_AS, &previous);
    // The first number in statm is the program's total size in pages, counted here as 4096 bytes
    // each. Adding 1 MiB leaves room for 256 more. The hard limit is passed on unchanged, so that
    // the soft one can be raised again afterwards.
    const rlimit tight{pages * 4096 + (1u << 20), previous.rlim_max};
    std::atomic<int> runs{0};
    LambdaThread thread([&](LambdaThread&) { ++runs; });
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &tight), 0);
    bool refused = false;
    try {
        thread.Resume();
    } catch (const std::system_error&) {
        refused = true;
    }
    ::setrlimit(RLIMIT_AS, &previous);
    done = true;
    for (std::thread& t : busy) t.join();
    ASSERT_TRUE(refused) << "the limit did not keep the thread from being made";
    EXPECT_FALSE(thread.Started());
    EXPECT_TRUE(thread.WaitForEnd(0));
    EXPECT_EQ(runs, 0);
}
#endif
