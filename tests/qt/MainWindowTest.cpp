// The form driven through the Qt window: the event loop, the workers' messages and the close
// request reach it as the window wires them.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QThread>
#include <chrono>
#include <filesystem>
#include <thread>

#include "WindowHarness.h"
#include "capture/FrameBuffer.h"

namespace {

// Runs the event loop until done() holds, since the workers' messages reach the form only while
// this thread dispatches. Returns false once limitMs has passed, so that a run that never ends
// fails the test instead of hanging it.
bool DispatchUntil(const std::function<bool()>& done, int limitMs = 20'000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

TEST(MainWindow, ARunEndsAtItsFrameLimitAndSavesItsFile) {
    WindowHarness h;
    // Starts a run by itself, with no click on Start.
    h.form.FormCreate();
    ASSERT_TRUE(h.form.RunInProgress());
    ASSERT_TRUE(DispatchUntil([&] { return !h.form.RunInProgress(); }));
    const QStringList lines = WindowHarness::Lines(h.StatusList());
    EXPECT_TRUE(lines.contains("Risk of overflow; stopping..."));
    EXPECT_EQ(lines.last(), "Stopped.");
    EXPECT_EQ(WindowHarness::Selected(h.StatusList()), lines.size() - 1);
    EXPECT_EQ(h.RepLabel(4).text(), "40/40");
    // Two bytes for each 16-bit sample, so the size shows that every frame up to the limit was
    // saved.
    EXPECT_EQ(std::filesystem::file_size(h.captureFile),
              WindowHarness::kFrameLimit * FramePoints * 2);
    EXPECT_TRUE(h.StartInButton().isVisibleTo(&h.window));
}

TEST(MainWindow, ClosingDuringARunAsksAndYesSavesBeforeTheWindowCloses) {
    WindowHarness h;
    // A copy, captured by value: the lambda replaces h.device.frame, so calling that member from
    // inside would call itself without end.
    auto fast = h.device.frame;
    h.device.frame = [fast](uint32_t read, uint32_t points, uint16_t* buffer, uint32_t* bytes) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return fast(read, points, buffer, bytes);
    };
    // At 1 ms or more for each frame this limit lies at least 100 seconds away, so the run is
    // still going when the window is closed.
    h.form.Limits.frameLimit = 100'000;
    h.form.FormCreate();
    h.window.show();
    // Set beforehand, because the question is asked and answered within close().
    h.boxes.answers = {MessageBoxes::Yes};
    EXPECT_TRUE(h.window.close());
    ASSERT_EQ(h.boxes.shown.size(), 1u);
    EXPECT_EQ(h.boxes.shown[0].text, "Stop before closing?");
    EXPECT_FALSE(h.form.RunInProgress());
    EXPECT_TRUE(h.device.outputBit8.load());
    EXPECT_TRUE(std::filesystem::exists(h.captureFile));
}

}  // namespace

namespace {

TEST(MainWindow, TheLogScrollsToEachLineItSelects) {
    WindowHarness h;
    h.window.show();
    for (int n = 0; n < 100; ++n) h.form.LogStatus(std::to_string(n));
    QListWidget& list = h.StatusList();
    const QRect last = list.visualItemRect(list.item(99));
    EXPECT_TRUE(list.viewport()->rect().contains(last));
}

TEST(MainWindow, TheLogScrollsSidewaysToTheEndOfItsLongestLine) {
    // A short line first: the list must not take its width for every line's.
    WindowHarness h;
    h.window.show();
    h.form.LogStatus("Starting...");
    const std::string reason =
        "VELMOR.dll is a 32-bit library; this is the 64-bit digirec: use digirec-win32 (the "
        "library at C:\\Program Files\\Vendor\\Board Support\\bin\\VELMOR.dll)";
    h.form.LogError(reason);
    // Item views put off part of their layout to the event loop; the widths and the scroll bar are
    // settled only after this.
    QCoreApplication::processEvents();

    QListWidget& list = h.StatusList();
    const int textWidth = list.fontMetrics().horizontalAdvance(QString::fromStdString(reason));
    ASSERT_GT(textWidth, list.viewport()->width()) << "the line fits without scrolling";
    EXPECT_GE(list.visualItemRect(list.item(1)).width(), textWidth) << "the line is cut off";
    QScrollBar& sideways = *list.horizontalScrollBar();
    EXPECT_TRUE(sideways.isVisible());
    // The scroll bar's maximum plus the visible width is how far the user can see to the right.
    EXPECT_GE(sideways.maximum() + list.viewport()->width(), textWidth);
    // With eliding on, Qt would shorten a long line with dots.
    EXPECT_EQ(list.textElideMode(), Qt::ElideNone);
}

}  // namespace
