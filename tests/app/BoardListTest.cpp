/*
 * Checks how the form turns the board mask into list lines and a DeviceIndex. Each test scripts a
 * device, runs detection and then compares the lines, the selected row and the index. A row and a
 * board index are different numbers: the row counts the listed boards, while DeviceIndex is the
 * position of the board's bit in the mask. User input is sent as Qt events, since a selection made
 * by program leaves DeviceIndex alone.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "FormHarness.h"

namespace {

using Board = ScriptedDevice::Board;

// One detection: what the device reports (mask, boards) and what the form must show for it (lines,
// deviceIndex). A deviceIndex of -1 means no board.
struct DetectionCase {
    const char* name;
    uint32_t mask;
    std::map<uint32_t, Board> boards;
    QStringList lines;
    int32_t deviceIndex;
};

// GoogleTest finds this by overload and prints the case's name when a test fails.
void PrintTo(const DetectionCase& c, std::ostream* out) { *out << c.name; }

const QString kReplacement(QChar::ReplacementCharacter);

// Bit n of the mask stands for board n, so 0b101 lists boards 0 and 2 and selects index 0. A name
// of 300 characters with 1000 as its third value must come out cut to 256. The literal "A\xff"
// "B\xc3" is split because a hex escape would otherwise take in the B as another digit.
const DetectionCase kDetectionCases[] = {
    {"NoBoards", 0, {}, {}, -1},
    {"BoardsKeepTheirIndices", 0b101, {{0, {0xAB, "Board A"}}, {2, {0x1, "Board C"}}},
     {"0: Board A[00AB]", "2: Board C[0001]"}, 0},
    {"OnlyTheHighestBit", 0x80000000u, {{31, {0x10, "Last"}}}, {"31: Last[0010]"}, 31},
    {"WideProductId", 0b10, {{1, {0xFEDCBA98u, "Wide"}}}, {"1: Wide[FEDCBA98]"}, 1},
    {"NameWithColons", 0b1000, {{3, {0x1234, "Port: 7:8"}}}, {"3: Port: 7:8[1234]"}, 3},
    {"NameSizeBeyondTheBuffer", 0b1, {{0, {0x1234, std::string(300, 'n'), 1000}}},
     {"0: " + QString(256, 'n') + "[1234]"}, 0},
    {"NameThatIsNotUtf8", 0b1, {{0, {0x1234, "A\xff" "B\xc3"}}},
     {"0: A" + kReplacement + "B" + kReplacement + "[1234]"}, 0},
    {"NameSizeCountingTheTerminator", 0b1, {{0, {0x1234, "Term", 5}}}, {"0: Term[1234]"}, 0},
};

class DetectionTest : public ::testing::TestWithParam<DetectionCase> {};

TEST_P(DetectionTest, ListsTheBoardsSelectsTheFirstAndTakesItsIndex) {
    const DetectionCase& c = GetParam();
    FormHarness h;
    h.device.mask = c.mask;
    h.device.boards = c.boards;
    h.form.DetectButtonClick();
    EXPECT_EQ(FormHarness::Lines(h.DeviceList()), c.lines);
    EXPECT_EQ(FormHarness::Selected(h.DeviceList()), c.lines.isEmpty() ? -1 : 0);
    EXPECT_EQ(h.form.DeviceIndex, c.deviceIndex);
}

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique.
INSTANTIATE_TEST_SUITE_P(BoardList, DetectionTest, ::testing::ValuesIn(kDetectionCases),
                         [](const auto& info) { return std::string(info.param.name); });

//! A window with boards 1, 4 and 6 listed.
struct ThreeBoards : FormHarness, ::testing::Test {
    ThreeBoards() {
        // Bits 1, 4 and 6, so rows 0, 1 and 2 hold boards 1, 4 and 6.
        device.mask = 0b1010010;
        form.DetectButtonClick();
    }
    void Key(int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&DeviceList(), &press);
    }
    void ClickLine(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* viewport = DeviceList().viewport();
        // Item rectangles are in viewport coordinates, which is why the events go to the viewport
        // and not to the list itself.
        const QPointF at = DeviceList().visualItemRect(DeviceList().item(row)).center();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // The buttons argument is the state after the event: left is held at the press, and
            // nothing is held at the release.
            QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              modifiers);
            QCoreApplication::sendEvent(viewport, &event);
        }
    }
};

TEST_F(ThreeBoards, RedetectRebuildsTheSameLinesAndSelectsTheFirstAgain) {
    DeviceList().setCurrentRow(2);
    // setCurrentRow alone does not change DeviceIndex, so the click handler is called by hand to
    // move it to 6.
    form.DeviceListClick();
    ASSERT_EQ(form.DeviceIndex, 6);
    const QStringList before = Lines(DeviceList());
    form.DetectButtonClick();
    EXPECT_EQ(Lines(DeviceList()), before);
    EXPECT_EQ(Selected(DeviceList()), 0);
    EXPECT_EQ(form.DeviceIndex, 1);
}

TEST_F(ThreeBoards, SelectingALineByProgramLeavesTheDeviceIndex) {
    DeviceList().setCurrentRow(2);
    EXPECT_EQ(form.DeviceIndex, 1);
}

TEST_F(ThreeBoards, KeyboardSelectionTakesTheNewBoard) {
    form.show();
    Key(Qt::Key_Down);
    EXPECT_EQ(Selected(DeviceList()), 1);
    EXPECT_EQ(form.DeviceIndex, 4);
    Key(Qt::Key_End);
    EXPECT_EQ(form.DeviceIndex, 6);
}

TEST_F(ThreeBoards, MouseSelectionTakesTheNewBoard) {
    form.show();
    ClickLine(2);
    EXPECT_EQ(Selected(DeviceList()), 2);
    EXPECT_EQ(form.DeviceIndex, 6);
}

TEST_F(ThreeBoards, UnselectingTheLineLeavesNoBoard) {
    form.show();
    // Row 0 is already selected by detection, so a click with Ctrl toggles it off.
    ClickLine(0, Qt::ControlModifier);
    EXPECT_EQ(Selected(DeviceList()), -1);
    EXPECT_EQ(form.DeviceIndex, -1);
}

TEST_F(ThreeBoards, BoardsGoneAtRedetectLeaveNoBoard) {
    device.mask = 0;
    form.DetectButtonClick();
    EXPECT_EQ(DeviceList().count(), 0);
    EXPECT_EQ(form.DeviceIndex, -1);
}

TEST_F(ThreeBoards, TheDetectButtonRedetects) {
    form.show();
    device.mask = 0b100;
    // Goes through the button itself, so this also covers its connection to the handler.
    DetectButton().click();
    EXPECT_EQ(Lines(DeviceList()), QStringList({"2: Board 2[1234]"}));
    EXPECT_EQ(form.DeviceIndex, 2);
}

}  // namespace
