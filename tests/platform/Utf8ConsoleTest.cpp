#include "platform/Utf8Console.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

namespace {

//! The console's code page for the test's life: some code page other than UTF-8, as a user's
//! console has (850 for Western Europe), given back at the end.
class ConsoleCodePage : public ::testing::Test {
protected:
    void SetUp() override {
        // Run with its output in a file or a pipe (as CTest runs it), the test has no console:
        // it gets one of its own for the while.
        if (::GetConsoleOutputCP() == 0) made_ = ::AllocConsole() != FALSE;
        original_ = ::GetConsoleOutputCP();
        if (original_ == 0 || !::SetConsoleOutputCP(850)) {
            GTEST_SKIP() << "no console whose code page can be set";
        }
    }
    void TearDown() override {
        if (original_ != 0) ::SetConsoleOutputCP(original_);
        if (made_) ::FreeConsole();
    }

private:
    UINT original_ = 0;
    bool made_ = false;
};

TEST_F(ConsoleCodePage, IsUtf8WhileTheProgramRunsAndTheUsersOwnAgainAfterwards) {
    {
        platform::Utf8Console console;
        EXPECT_EQ(::GetConsoleOutputCP(), UINT{CP_UTF8});
    }
    EXPECT_EQ(::GetConsoleOutputCP(), 850u);
}

TEST_F(ConsoleCodePage, IsGivenBackOnceThoughTheProgramEndsWithoutItsDestructors) {
    {
        platform::Utf8Console console;
        console.Restore();
        EXPECT_EQ(::GetConsoleOutputCP(), 850u);
        ::SetConsoleOutputCP(437);  // someone else's since then
    }
    EXPECT_EQ(::GetConsoleOutputCP(), 437u) << "given back only once";
}

}  // namespace
#endif
