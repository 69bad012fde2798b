/*
 * Drives the device list with key and mouse events and checks that the form's DeviceIndex follows
 * what the user selects. DeviceIndex holds a board's number, not its row, so the fixture lists
 * boards whose numbers differ from their rows: rows 0, 1 and 2 are boards 1, 4 and 6. Events are
 * built by hand and sent straight to the widgets, so each has taken effect when the helper
 * returns.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "WindowHarness.h"

namespace {

//! A window with boards 1, 4 and 6 listed.
struct ThreeBoards : WindowHarness, ::testing::Test {
    ThreeBoards() {
        // Bit n stands for board n: 0b1010010 has bits 1, 4 and 6 set.
        device.mask = 0b1010010;
        // Leaves row 0 selected and DeviceIndex at 1, the state each test of this fixture starts
        // from.
        form.DetectButtonClick();
    }
    void Key(int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&DeviceList(), &press);
    }
    void ClickLine(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ClickAt(DeviceList().visualItemRect(DeviceList().item(row)).center(), modifiers);
    }
    void ClickAt(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // A scrolling view takes its mouse events on the viewport, and visualItemRect gives
        // viewport coordinates.
        QWidget* viewport = DeviceList().viewport();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              modifiers);
            QCoreApplication::sendEvent(viewport, &event);
        }
    }
};

TEST_F(ThreeBoards, SelectingALineByProgramLeavesTheDeviceIndex) {
    // Row 2 is board 6, yet the index stays at 1: only the user's own selection moves it.
    DeviceList().setCurrentRow(2);
    EXPECT_EQ(form.DeviceIndex, 1);
}

TEST_F(ThreeBoards, KeyboardSelectionTakesTheNewBoard) {
    window.show();
    Key(Qt::Key_Down);
    EXPECT_EQ(Selected(DeviceList()), 1);
    EXPECT_EQ(form.DeviceIndex, 4);
    Key(Qt::Key_End);
    EXPECT_EQ(form.DeviceIndex, 6);
}

TEST_F(ThreeBoards, MouseSelectionTakesTheNewBoard) {
    window.show();
    ClickLine(2);
    EXPECT_EQ(Selected(DeviceList()), 2);
    EXPECT_EQ(form.DeviceIndex, 6);
}

TEST_F(ThreeBoards, CtrlClickOnTheSelectedLineKeepsItSelected) {
    // A single-selection list the user cannot empty: the board stays chosen.
    window.show();
    // In Qt's plain single selection, Ctrl with a click on the selected line would clear it.
    ClickLine(0, Qt::ControlModifier);
    EXPECT_EQ(Selected(DeviceList()), 0);
    EXPECT_EQ(form.DeviceIndex, 1);
    ClickLine(2, Qt::ControlModifier);
    EXPECT_EQ(Selected(DeviceList()), 2);
    EXPECT_EQ(form.DeviceIndex, 6);
}

TEST_F(ThreeBoards, AClickBelowTheLinesKeepsTheSelection) {
    // The empty part of the list is no line: the board chosen stays chosen, with or without
    // Ctrl, so that Start never finds the list without a selection.
    window.show();
    ClickLine(1);
    const QRect last = DeviceList().visualItemRect(DeviceList().item(2));
    // The click lands 10 pixels below the last line; in a shorter list it would miss the viewport
    // and prove nothing.
    ASSERT_LT(last.bottom() + 10, DeviceList().viewport()->height()) << "no room below the lines";
    for (Qt::KeyboardModifiers modifiers : {Qt::NoModifier, Qt::ControlModifier}) {
        ClickAt(QPointF(last.center().x(), last.bottom() + 10), modifiers);
        EXPECT_EQ(Selected(DeviceList()), 1);
        EXPECT_EQ(form.DeviceIndex, 4);
    }
}

TEST(ListBoxText, ANameThatIsNotUtf8ShowsReplacementCharacters) {
    WindowHarness h;
    // The literal is split because \xff followed by B would be read as one longer hex escape. 0xff
    // never occurs in UTF-8, and 0xc3 opens a two-byte sequence that is cut off here, so each
    // turns into one replacement character.
    h.device.boards = {{0, {0x1234, "A\xff" "B\xc3"}}};
    h.form.DetectButtonClick();
    const QString replacement(QChar::ReplacementCharacter);
    EXPECT_EQ(WindowHarness::Lines(h.DeviceList()),
              QStringList({"0: A" + replacement + "B" + replacement + "[1234]"}));
}

TEST_F(ThreeBoards, TheDetectButtonRedetects) {
    window.show();
    // Only bit 2 is set, so the three old lines must give way to one and the index must move from
    // 1 to 2.
    device.mask = 0b100;
    DetectButton().click();
    EXPECT_EQ(Lines(DeviceList()), QStringList({"2: Board 2[1234]"}));
    EXPECT_EQ(form.DeviceIndex, 2);
}

}  // namespace
