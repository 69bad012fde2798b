/*
 * Checks how the form lists boards and which one it takes. FormHarness joins the form to a
 * scripted device whose mask and boards a test sets before it clicks Detect; the test then looks
 * at the list's lines, its selection and the form's DeviceIndex. A table of cases covers single
 * detections, and a fixture with three boards covers what happens after one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "FormHarness.h"

namespace {

using Board = ScriptedDevice::Board;

struct DetectionCase {
    const char* name;
    // Bit n set means that board n is present, so 0b101 gives boards 0 and 2.
    uint32_t mask;
    std::map<uint32_t, Board> boards;
    std::vector<std::string> lines;
    int32_t deviceIndex;
};

// GoogleTest finds this by its argument's type and prints the case's name instead of its raw
// bytes.
void PrintTo(const DetectionCase& c, std::ostream* out) { *out << c.name; }

// Product ids are shown in hex with at least four digits, so 0xAB becomes 00AB. A name is cut at
// 256 bytes even when the size reported is 1000. The literals with \xff are split because the B
// after it would otherwise be read as a further hex digit.
const DetectionCase kDetectionCases[] = {
    {"NoBoards", 0, {}, {}, -1},
    {"BoardsKeepTheirIndices", 0b101, {{0, {0xAB, "Board A"}}, {2, {0x1, "Board C"}}},
     {"0: Board A[00AB]", "2: Board C[0001]"}, 0},
    {"OnlyTheHighestBit", 0x80000000u, {{31, {0x10, "Last"}}}, {"31: Last[0010]"}, 31},
    {"WideProductId", 0b10, {{1, {0xFEDCBA98u, "Wide"}}}, {"1: Wide[FEDCBA98]"}, 1},
    {"NameWithColons", 0b1000, {{3, {0x1234, "Port: 7:8"}}}, {"3: Port: 7:8[1234]"}, 3},
    {"NameSizeBeyondTheBuffer", 0b1, {{0, {0x1234, std::string(300, 'n'), 1000}}},
     {"0: " + std::string(256, 'n') + "[1234]"}, 0},
    // The line keeps the library's bytes; how to show them is the face's business.
    {"NameThatIsNotUtf8", 0b1, {{0, {0x1234, "A\xff" "B\xc3"}}}, {"0: A\xff" "B\xc3[1234]"}, 0},
    {"NameSizeCountingTheTerminator", 0b1, {{0, {0x1234, "Term", 5}}}, {"0: Term[1234]"}, 0},
};

class DetectionTest : public ::testing::TestWithParam<DetectionCase> {};

TEST_P(DetectionTest, ListsTheBoardsSelectsTheFirstAndTakesItsIndex) {
    const DetectionCase& c = GetParam();
    FormHarness h;
    h.device.mask = c.mask;
    h.device.boards = c.boards;
    h.form.DetectButtonClick();
    EXPECT_EQ(h.DeviceList.Lines(), c.lines);
    EXPECT_EQ(h.DeviceList.Selected(), c.lines.empty() ? -1 : 0);
    EXPECT_EQ(h.form.DeviceIndex, c.deviceIndex);
}

INSTANTIATE_TEST_SUITE_P(BoardList, DetectionTest, ::testing::ValuesIn(kDetectionCases),
                         [](const auto& info) { return std::string(info.param.name); });

//! A form with boards 1, 4 and 6 listed.
struct ThreeBoards : FormHarness, ::testing::Test {
    ThreeBoards() {
        device.mask = 0b1010010;
        form.DetectButtonClick();
    }
};

TEST_F(ThreeBoards, RedetectRebuildsTheSameLinesAndSelectsTheFirstAgain) {
    // The user's choice of the last line.
    DeviceList.Select(2);
    form.DeviceListClick();
    ASSERT_EQ(form.DeviceIndex, 6);
    const std::vector<std::string> before = DeviceList.Lines();
    form.DetectButtonClick();
    EXPECT_EQ(DeviceList.Lines(), before);
    EXPECT_EQ(DeviceList.Selected(), 0);
    EXPECT_EQ(form.DeviceIndex, 1);
}

TEST_F(ThreeBoards, StartUpSelectsTheBoardTheCommandLineChose) {
    form.Options.board = 4;
    form.Limits.frameLimit = 1;
    form.FormCreate();
    EXPECT_EQ(DeviceList.Selected(), 1);
    EXPECT_EQ(form.DeviceIndex, 4);
    form.StopButtonClick();
}

TEST_F(ThreeBoards, BoardsGoneAtRedetectLeaveNoBoard) {
    // The form still holds board 1 from the first detection, and an empty result must clear it.
    device.mask = 0;
    form.DetectButtonClick();
    EXPECT_EQ(DeviceList.Count(), 0);
    EXPECT_EQ(form.DeviceIndex, -1);
}

}  // namespace
