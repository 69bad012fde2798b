/*
 * Checks that an exception thrown in a Qt event handler ends as an error box while the program
 * runs on. Two tests send events to an object that throws and read the boxes of the process-wide
 * application. The third clicks a real button whose device throws and finds the error in the
 * window's own boxes instead. The application's boxes are shared by the whole process, so the
 * fixture swaps in fresh ones before and after each test.
 */
#include "qt/Application.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <stdexcept>

#include "AppTestEnvironment.h"
#include "WindowHarness.h"

namespace {

//! Throws from its event handler for every event of one type, and counts the others.
class Thrower : public QObject {
public:
    static QEvent::Type FailingType() {
        // registerEventType reserves a new number at each call; the static keeps the first, so
        // that the events sent and the comparison in event() agree.
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    int handled = 0;

protected:
    bool event(QEvent* event) override {
        if (event->type() == FailingType()) throw std::runtime_error("the handler failed");
        // Only QEvent::User counts, so that other events Qt may send the object cannot disturb the
        // expected 1.
        if (event->type() == QEvent::User) ++handled;
        return QObject::event(event);
    }
};

struct ApplicationErrors : ::testing::Test {
    ApplicationErrors() { Boxes() = FakeMessageBoxes(); }
    ~ApplicationErrors() override { Boxes() = FakeMessageBoxes(); }
    static FakeMessageBoxes& Boxes() { return AppTestEnvironment::ErrorBoxes(); }
};

TEST_F(ApplicationErrors, AnExceptionInAHandlerIsShownAndDispatchGoesOn) {
    Thrower receiver;
    QCoreApplication::postEvent(&receiver, new QEvent(Thrower::FailingType()));
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    // Delivers both events here, in the order posted; the second arrives only if the first one's
    // exception does not leave this call.
    QCoreApplication::sendPostedEvents(&receiver);

    ASSERT_EQ(Boxes().shown.size(), 1u);
    EXPECT_EQ(Boxes().shown[0].kind, FakeMessageBoxes::Kind::Error);
    EXPECT_EQ(Boxes().shown[0].text, "the handler failed");
    EXPECT_EQ(Boxes().shown[0].caption, "digirec");
    EXPECT_EQ(receiver.handled, 1);
}

TEST_F(ApplicationErrors, AnEventWhoseHandlerFailedCountsAsUnhandled) {
    Thrower receiver;
    // On the stack, since sendEvent does not take ownership; postEvent does, hence the new above.
    QEvent failing(Thrower::FailingType());
    EXPECT_FALSE(QCoreApplication::sendEvent(&receiver, &failing));
    EXPECT_EQ(Boxes().shown.size(), 1u);
}

//! A device library that fails when asked for its boards.
struct FailingDevice : ScriptedDevice {
    uint32_t GetDevices() override { throw std::runtime_error("the library is gone"); }
};

TEST_F(ApplicationErrors, AFailingButtonClickIsShownAndTheWindowGoesOn) {
    FailingDevice device;
    FakeMessageBoxes formBoxes;
    MainWindow window(device, "cap.bin", formBoxes);
    window.show();
    auto* detect = window.findChild<QPushButton*>("DetectButton");
    ASSERT_NE(detect, nullptr);
    const QPointF at = detect->rect().center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, detect->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(detect, &event);
    }
    // The window shows it through its own boxes, right where Qt called the handler.
    EXPECT_TRUE(Boxes().shown.empty());
    ASSERT_EQ(formBoxes.shown.size(), 1u);
    EXPECT_EQ(formBoxes.shown[0].kind, FakeMessageBoxes::Kind::Error);
    EXPECT_EQ(formBoxes.shown[0].text, "the library is gone");

    // A count of 1 also shows that the failure itself left no line in the log.
    window.Form().LogStatus("still here");
    EXPECT_EQ(window.findChild<QListWidget*>("StatusList")->count(), 1);
}

}  // namespace
