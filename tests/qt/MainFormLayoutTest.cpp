/*
 * Pins down the main window's layout: each control's class, parent, place and state as loaded,
 * then fonts, timer, lists and Tab order, and last how the columns share the space when the window
 * is resized. The table-driven tests look controls up by object name, so renaming a control breaks
 * them. Three columns of 193, 97 and 257 pixels stand side by side, and the log starts where they
 * end, at 547.
 */
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFrame>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

#include "WindowHarness.h"

namespace {

struct ControlCase {
    const char* name;
    const char* className;
    const char* parent;
    // Relative to the parent: DeviceList starts at 25 in Panel1, right below Panel2, and its 314
    // pixels fill the 339.
    QRect geometry;
    const char* caption;  // nullptr: the control has no caption
    bool shown;           // visible once the window is shown
    bool enabled;
};

// GoogleTest finds this by argument-dependent lookup and prints the name; without it a failure
// would show the struct's raw bytes.
void PrintTo(const ControlCase& c, std::ostream* out) { *out << c.name; }

// The window as loaded, before its start-up sequence.
const ControlCase kControls[] = {
    {"Panel1", "QFrame", "MainForm", {0, 0, 193, 339}, nullptr, true, true},
    {"Panel2", "QFrame", "Panel1", {0, 0, 193, 25}, nullptr, true, true},
    {"DetectButton", "QPushButton", "Panel2", {60, 0, 73, 25}, "Re&detect", true, true},
    {"DeviceList", "ListBox", "Panel1", {0, 25, 193, 314}, nullptr, true, true},
    {"Panel3", "QFrame", "MainForm", {193, 0, 97, 339}, nullptr, true, true},
    {"StartInButton", "QPushButton", "Panel3", {0, 0, 97, 24}, "&Start", false, true},
    {"StopButton", "QPushButton", "Panel3", {0, 24, 97, 24}, "S&top", false, false},
    {"Panel5", "QFrame", "MainForm", {290, 0, 257, 339}, nullptr, true, true},
    {"RepLabel0", "QLabel", "Panel5", {0, 0, 257, 17}, "", true, true},
    {"RepLabel1", "QLabel", "Panel5", {0, 17, 257, 17}, "", true, true},
    {"RepLabel2", "QLabel", "Panel5", {0, 34, 257, 17}, "", true, true},
    {"RepLabel3", "QLabel", "Panel5", {0, 51, 257, 17}, "", true, true},
    {"RepLabel4", "QLabel", "Panel5", {0, 68, 257, 17}, "", true, true},
    {"RepLabel5", "QLabel", "Panel5", {0, 85, 257, 17}, "", true, true},
    {"StatusList", "ListBox", "MainForm", {547, 0, 243, 339}, nullptr, true, true},
};

class ControlTest : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ControlTest, StandsWhereAndAsTheWindowIsLoaded) {
    const ControlCase& c = GetParam();
    WindowHarness h;
    auto& control = h.Control<QWidget>(c.name);
    // The control is fetched as a plain QWidget, but its meta object tells the real class, so a
    // bare QListWidget would not pass for a ListBox.
    EXPECT_STREQ(control.metaObject()->className(), c.className);
    ASSERT_NE(control.parentWidget(), nullptr);
    EXPECT_EQ(control.parentWidget()->objectName(), QString::fromLatin1(c.parent));
    EXPECT_EQ(control.geometry(), c.geometry);
    // Asks whether the control would show if the window did; isVisible() would be false
    // throughout, as the window is not shown here.
    EXPECT_EQ(control.isVisibleTo(&h.window), c.shown);
    EXPECT_EQ(control.isEnabled(), c.enabled);
    // An empty string is still compared, so the report labels must start blank; only nullptr skips
    // the check. The & in a button's caption marks its shortcut key and is part of the text.
    if (c.caption != nullptr) {
        EXPECT_EQ(control.property("text").toString(), c.caption);
    }
    // QLabel and the list widgets derive from QFrame too, but the exact class name leaves them
    // out.
    if (std::string(c.className) == "QFrame") {
        EXPECT_EQ(qobject_cast<QFrame*>(&control)->frameShape(), QFrame::NoFrame);
    }
}

INSTANTIATE_TEST_SUITE_P(MainForm, ControlTest, ::testing::ValuesIn(kControls),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MainFormWindow, IsAnUntitledWindowOf790By339CentredOnTheScreen) {
    WindowHarness h;
    EXPECT_EQ(h.window.objectName(), "MainForm");
    EXPECT_TRUE(h.window.windowTitle().trimmed().isEmpty()) << "a blank title bar";
    EXPECT_EQ(h.window.size(), QSize(790, 339));
    const QRect screen = h.window.screen()->availableGeometry();
    // geometry() leaves out the window frame, so it is the client area that is centred.
    EXPECT_EQ(h.window.geometry().center(), screen.center());
    EXPECT_TRUE(h.window.isWindow());
}

TEST(MainFormWindow, AsksForItsFaceAt8PointsAndGetsAFace) {
    WindowHarness h;
    // font() returns the face asked for, whether or not the machine has it; QFontInfo tells the
    // one found in its place, which may differ, so only its presence is checked.
    EXPECT_EQ(h.window.font().family(), "MS Sans Serif");
    EXPECT_EQ(h.window.font().pointSize(), 8);
    EXPECT_FALSE(QFontInfo(h.window.font()).family().isEmpty());
}

TEST(MainFormWindow, TimerIsAStopped100MsRepeatingTimer) {
    WindowHarness h;
    EXPECT_EQ(h.DTCTime().interval(), 100);
    EXPECT_FALSE(h.DTCTime().isActive());
    EXPECT_FALSE(h.DTCTime().isSingleShot());
}

TEST(MainFormWindow, ReportLinesAreRightAlignedAndOfFixedSize) {
    WindowHarness h;
    for (int n = 0; n < 6; ++n) {
        SCOPED_TRACE(n);
        // Tests the horizontal flag alone; the vertical alignment is left open.
        EXPECT_TRUE(h.RepLabel(n).alignment() & Qt::AlignRight);
        EXPECT_EQ(h.RepLabel(n).minimumSize(), QSize(257, 17));
        EXPECT_EQ(h.RepLabel(n).maximumSize(), QSize(257, 17));
    }
}

TEST(MainFormWindow, ListsKeepTheirOrderAndShowLinesOf13Pixels) {
    WindowHarness h;
    for (QListWidget* list : {&h.DeviceList(), &h.StatusList()}) {
        SCOPED_TRACE(list->objectName().toStdString());
        // Added in reverse alphabetical order, so that a sorting list would be caught.
        list->addItem("b");
        list->addItem("a");
        EXPECT_EQ(WindowHarness::Lines(*list), QStringList({"b", "a"}));
        EXPECT_EQ(list->sizeHintForRow(0), 13);
        EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
    }
}

TEST(MainFormWindow, TabGoesThroughTheColumnsFromLeftToRight) {
    WindowHarness h;
    const QStringList expected = {"DeviceList", "DetectButton", "StartInButton", "StopButton",
                                  "StatusList"};
    QStringList order;
    QWidget* widget = &h.DeviceList();
    do {
        // The focus chain is a ring that also holds panels, labels and other widgets Tab skips, so
        // they are filtered by policy. Visibility and enabling are not looked at, which is why the
        // hidden StartInButton and the disabled StopButton are in the expected order.
        if (widget->focusPolicy() & Qt::TabFocus) order << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != &h.DeviceList());
    EXPECT_EQ(order, expected);
}

struct ResizeCase {
    QSize client;
};

void PrintTo(const ResizeCase& c, std::ostream* out) { *out << c.client.width() << "x" << c.client.height(); }

class ResizeTest : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(ResizeTest, LeftColumnsKeepTheirWidthsAndTheLogTakesTheRest) {
    const QSize client = GetParam().client;
    WindowHarness h;
    // Shown first, because Qt holds back a hidden widget's resize event until it is shown.
    h.window.show();
    h.window.resize(client);
    // The expectations below are computed from this size, so a window that refused it would make
    // them meaningless.
    ASSERT_EQ(h.window.size(), client);
    const int height = client.height();
    EXPECT_EQ(h.Control<QWidget>("Panel1").geometry(), QRect(0, 0, 193, height));
    EXPECT_EQ(h.Control<QWidget>("Panel2").geometry(), QRect(0, 0, 193, 25));
    EXPECT_EQ(h.Control<QWidget>("DetectButton").geometry(), QRect(60, 0, 73, 25));
    EXPECT_EQ(h.DeviceList().geometry(), QRect(0, 25, 193, height - 25));
    EXPECT_EQ(h.Control<QWidget>("Panel3").geometry(), QRect(193, 0, 97, height));
    EXPECT_EQ(h.Control<QWidget>("Panel5").geometry(), QRect(290, 0, 257, height));
    EXPECT_EQ(h.RepLabel(5).geometry(), QRect(0, 85, 257, 17));
    // The log gets what the columns leave: 243 pixels at a width of 790, 53 at 600.
    EXPECT_EQ(h.StatusList().geometry(), QRect(547, 0, client.width() - 547, height));
}

// The height of 60 is less than the report labels need: RepLabel5 keeps its place at 85, below the
// window's lower edge, rather than being squeezed.
INSTANTIATE_TEST_SUITE_P(MainForm, ResizeTest,
                         ::testing::Values(ResizeCase{{790, 339}}, ResizeCase{{1200, 700}},
                                           ResizeCase{{600, 200}}, ResizeCase{{790, 60}}),
                         [](const auto& info) {
                             // Gives names such as 790x339; GoogleTest accepts only letters,
                             // digits and underscores here, and each name must be unique.
                             return std::to_string(info.param.client.width()) + "x" +
                                    std::to_string(info.param.client.height());
                         });

TEST(MainFormResize, LogShrinksToNothingRatherThanOverlapping) {
    WindowHarness h;
    h.window.show();
    // The columns end at 547, so 47 pixels are missing: the log's width stops at 0, and Panel5
    // runs past the window's edge at full width.
    h.window.resize(500, 339);
    EXPECT_EQ(h.StatusList().width(), 0);
    EXPECT_EQ(h.Control<QWidget>("Panel5").geometry(), QRect(290, 0, 257, 339));
}

}  // namespace
