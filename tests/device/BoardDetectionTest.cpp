/*
 * Checks how a device's bit mask becomes a list of boards with names and product ids. A
 * ScriptedDevice plays the vendor's library: DetectBoards reads its mask and queries the boards it
 * marks, and Reported reduces the result to plain values that can be compared as a whole. The
 * table concentrates on the name, whose reported size can be too small, too large or include the
 * terminator. A last test looks at the arguments of the query itself.
 */
#include "device/BoardDetection.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "support/ScriptedDevice.h"

namespace {

using Board = ScriptedDevice::Board;

//! A board as detection should report it: index, name, product id.
struct Expected {
    uint32_t index;
    std::string name;
    uint32_t pid;
    // Lets GoogleTest compare whole vectors of these, so a missing board, an extra one or a wrong
    // order fails too.
    bool operator==(const Expected&) const = default;
};

std::vector<Expected> Reported(const std::vector<DetectedBoard>& boards) {
    std::vector<Expected> reported;
    for (const DetectedBoard& b : boards)
        reported.push_back({b.index, b.identity.name, b.identity.pid});
    return reported;
}

struct DetectCase {
    const char* name;
    // Bit n stands for the board with index n: 0b101 means boards 0 and 2.
    uint32_t mask;
    std::map<uint32_t, Board> boards;
    std::vector<Expected> reported;
};

void PrintTo(const DetectCase& c, std::ostream* out) {
    *out << c.name;
}

// Where a board has a third value, it is the name size the device reports in place of the true
// one. Size 5 for "Board A" gives "Board"; size 6 for "Board" counts the terminator, which must
// not end up in the name; 0xFFFFFFF0 must not be believed, and the name stops at 256 characters.
const DetectCase kDetectCases[] = {
    {"NoBoards", 0, {}, {}},
    {"ExampleBoard", 0b100, {{2, {0xAB, "Board A"}}}, {{2, "Board A", 0xAB}}},
    {"LowerIndicesAbsent", 0b101, {{0, {0x1, "A"}}, {2, {0x2, "C"}}}, {{0, "A", 1}, {2, "C", 2}}},
    {"OnlyTheHighestBit", 0x80000000u, {{31, {0xFFFF, "Last"}}}, {{31, "Last", 0xFFFF}}},
    {"WidestProductId", 0b1, {{0, {0xFFFFFFFFu, "W"}}}, {{0, "W", 0xFFFFFFFFu}}},
    {"NameWithColon", 0b1000, {{3, {0x10, "Port: 7"}}}, {{3, "Port: 7", 0x10}}},
    {"EmptyName", 0b1, {{0, {0x10, ""}}}, {{0, "", 0x10}}},
    {"NameFillingTheBuffer",
     0b1,
     {{0, {0x10, std::string(256, 'x')}}},
     {{0, std::string(256, 'x'), 0x10}}},
    {"NameSizeBeyondTheBuffer",
     0b1,
     {{0, {0x10, std::string(300, 'x'), 0xFFFFFFF0u}}},
     {{0, std::string(256, 'x'), 0x10}}},
    {"NameSizeShorterThanTheName", 0b1, {{0, {0x10, "Board A", 5}}}, {{0, "Board", 0x10}}},
    {"NameSizeCountingTheTerminator", 0b1, {{0, {0x10, "Board", 6}}}, {{0, "Board", 0x10}}},
    {"BytesThatAreNotText", 0b1, {{0, {0x10, "\xff\xfe"}}}, {{0, "\xff\xfe", 0x10}}},
};

class DetectBoardsTest : public ::testing::TestWithParam<DetectCase> {};

TEST_P(DetectBoardsTest, ReportsEachBoardInAscendingIndex) {
    const DetectCase& c = GetParam();
    ScriptedDevice device;
    device.mask = c.mask;
    device.boards = c.boards;
    EXPECT_EQ(Reported(DetectBoards(device)), c.reported);
    EXPECT_EQ(device.CountOf("GetDevices"), 1u);
    // One query for each board reported, so indices whose bit is clear are not asked about.
    EXPECT_EQ(device.CountOf("QueryDeviceInfo"), c.reported.size());
}

INSTANTIATE_TEST_SUITE_P(BoardDetection, DetectBoardsTest, ::testing::ValuesIn(kDetectCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BoardDetection, EveryBitOfTheMaskIsABoard) {
    ScriptedDevice device;
    device.mask = 0xFFFFFFFFu;
    const std::vector<Expected> reported = Reported(DetectBoards(device));
    ASSERT_EQ(reported.size(), 32u);
    EXPECT_EQ(reported.front(), (Expected{0, "Board 0", 0x1234}));
    EXPECT_EQ(reported.back(), (Expected{31, "Board 31", 0x1234}));
}

TEST(BoardDetection, AsksForTheNameWithTheWholeBufferAndNoUnwantedOutputs) {
    struct Probe : ScriptedDevice {
        uint32_t nameSizeIn = 0;
        bool unusedNull = false;
        uint32_t QueryDeviceInfo(uint32_t index, uint32_t* pid, uint32_t* nameSize, char* name,
                                 uint32_t* unused1, uint32_t* unused2) override {
            // The size goes in as the buffer's capacity and comes back as the name's length, so it
            // is noted before the call is passed on and may overwrite it.
            nameSizeIn = *nameSize;
            unusedNull = unused1 == nullptr && unused2 == nullptr;
            return ScriptedDevice::QueryDeviceInfo(index, pid, nameSize, name, unused1, unused2);
        }
    } device;
    QueryBoardIdentity(device, 0);
    EXPECT_EQ(device.nameSizeIn, kBoardNameBufferSize);
    EXPECT_TRUE(device.unusedNull);
}

}  // namespace
