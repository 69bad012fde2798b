#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>

namespace {

class LambdaThread : public platform::Thread {
public:
    explicit LambdaThread(std::function<void(LambdaThread&)> body) : body_(std::move(body)) {}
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
