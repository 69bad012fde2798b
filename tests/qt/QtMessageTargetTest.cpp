#include "qt/QtMessageTarget.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <thread>
#include <vector>

namespace {

//! A target whose handler records the wParam of every message it is handed.
struct BatchedMessages : ::testing::Test {
    std::vector<uint32_t> handed;
    std::function<void(uint32_t)> onMessage;
    QtMessageTarget target{[this](uint32_t, uint32_t wParam, uint32_t) {
        handed.push_back(wParam);
        if (onMessage) onMessage(wParam);
    }};

    //! Lets the event loop run until count messages were handed; false after a generous bound,
    //! so that a lost message fails the test instead of hanging it.
    bool DispatchUntilHanded(size_t count) {
        QElapsedTimer clock;
        clock.start();
        while (handed.size() < count) {
            if (clock.elapsed() > 20'000) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
        return true;
    }

    static std::vector<uint32_t> Sequence(uint32_t count) {
        std::vector<uint32_t> sequence(count);
        for (uint32_t n = 0; n < count; ++n) sequence[n] = n;
        return sequence;
    }
};

TEST_F(BatchedMessages, TheFirstPostAfterAQuietSpellIsHandedOverAtTheNextDispatch) {
    target.Post(0x497, 7, 0);
    EXPECT_TRUE(handed.empty()) << "nothing is handed over on the posting thread";
    QCoreApplication::sendPostedEvents(&target);
    EXPECT_EQ(handed, std::vector<uint32_t>{7});
}

TEST_F(BatchedMessages, PostsFromAWorkerInBurstsAreEachHandedOverOnceInOrder) {
    constexpr uint32_t kBursts = 20, kPerBurst = 100;
    std::thread worker([this] {
        for (uint32_t burst = 0; burst < kBursts; ++burst) {
            for (uint32_t n = 0; n < kPerBurst; ++n) target.Post(0x497, burst * kPerBurst + n, 0);
            // Gaps both shorter and longer than a batch, so that the timer both finds
            // messages waiting and finds none and lets the next post wake the thread again.
            std::this_thread::sleep_for(std::chrono::milliseconds(burst % 2 == 0 ? 2 : 60));
        }
    });
    const bool all = DispatchUntilHanded(kBursts * kPerBurst);
    worker.join();
    ASSERT_TRUE(all);
    QCoreApplication::processEvents();
    EXPECT_EQ(handed, Sequence(kBursts * kPerBurst));
}

TEST_F(BatchedMessages, AHandlerThatDispatchesAgainKeepsTheOrder) {
    // As the stop sequence does when a message starts it: it dispatches while it waits, and
    // the workers go on posting meanwhile.
    onMessage = [this](uint32_t wParam) {
        if (wParam != 2) return;
        target.Post(0x498, 6, 7);
        target.DeliverPending();
    };
    for (uint32_t n = 0; n < 6; ++n) target.Post(0x498, n, 7);
    target.DeliverPending();
    EXPECT_EQ(handed, Sequence(7));
}

TEST_F(BatchedMessages, AHandlerThatOpensAModalLoopInABatchStillGetsTheMessagesThatFollow) {
    // As an error box opened by a handler does: a nested event loop that runs until closed.
    bool laterHandedInsideTheLoop = false;
    QEventLoop modal;
    onMessage = [&](uint32_t wParam) {
        if (wParam == 1) {
            target.Post(0x497, 2, 0);
            QTimer::singleShot(20'000, &modal, &QEventLoop::quit);  // a bound, not a wait
            modal.exec();
        } else if (wParam == 2) {
            laterHandedInsideTheLoop = modal.isRunning();
            modal.quit();
        }
    };
    target.Post(0x497, 0, 0);
    QCoreApplication::sendPostedEvents(&target);  // from here on the batch timer hands over
    target.Post(0x497, 1, 0);
    ASSERT_TRUE(DispatchUntilHanded(3));
    EXPECT_TRUE(laterHandedInsideTheLoop);
    EXPECT_EQ(handed, Sequence(3));
}

TEST_F(BatchedMessages, DeliverPendingHandsOverEverythingWithoutWaitingForTheBatch) {
    target.Post(0x498, 0, 3);
    QCoreApplication::sendPostedEvents(&target);  // the batch timer runs from here on
    target.Post(0x498, 1, 3);
    target.Post(0x498, 2, 3);
    target.DeliverPending();
    EXPECT_EQ(handed, Sequence(3));
}

}  // namespace
