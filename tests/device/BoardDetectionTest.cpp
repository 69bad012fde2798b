#include "device/BoardDetection.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/ScriptedDevice.h"

namespace {

using Board = ScriptedDevice::Board;

struct DetectCase {
    const char* name;
    uint32_t mask;
    std::map<uint32_t, Board> boards;
    std::vector<std::string> lines;
};

void PrintTo(const DetectCase& c, std::ostream* out) { *out << c.name; }

const DetectCase kDetectCases[] = {
    {"NoBoards", 0, {}, {}},
    {"ExampleBoard", 0b100, {{2, {0xAB, "Board A"}}}, {"2: Board A[00AB]"}},
    {"LowerIndicesAbsent", 0b101, {{0, {0x1, "A"}}, {2, {0x2, "C"}}}, {"0: A[0001]", "2: C[0002]"}},
    {"OnlyTheHighestBit", 0x80000000u, {{31, {0xFFFF, "Last"}}}, {"31: Last[FFFF]"}},
    {"WideProductId", 0b1, {{0, {0x12345, "W"}}}, {"0: W[12345]"}},
    {"WidestProductId", 0b1, {{0, {0xFFFFFFFFu, "W"}}}, {"0: W[FFFFFFFF]"}},
    {"NameWithColon", 0b1000, {{3, {0x10, "Port: 7"}}}, {"3: Port: 7[0010]"}},
    {"EmptyName", 0b1, {{0, {0x10, ""}}}, {"0: [0010]"}},
    {"NameFillingTheBuffer", 0b1, {{0, {0x10, std::string(256, 'x')}}},
     {"0: " + std::string(256, 'x') + "[0010]"}},
    {"NameSizeBeyondTheBuffer", 0b1, {{0, {0x10, std::string(300, 'x'), 0xFFFFFFF0u}}},
     {"0: " + std::string(256, 'x') + "[0010]"}},
    {"NameSizeShorterThanTheName", 0b1, {{0, {0x10, "Board A", 5}}}, {"0: Board[0010]"}},
    {"NameSizeCountingTheTerminator", 0b1, {{0, {0x10, "Board", 6}}}, {"0: Board[0010]"}},
    {"BytesThatAreNotText", 0b1, {{0, {0x10, "\xff\xfe"}}}, {"0: \xff\xfe[0010]"}},
};

class DetectBoardsTest : public ::testing::TestWithParam<DetectCase> {};

TEST_P(DetectBoardsTest, GivesOneLinePerBoardInAscendingIndex) {
    const DetectCase& c = GetParam();
    ScriptedDevice device;
    device.mask = c.mask;
    device.boards = c.boards;
    EXPECT_EQ(DetectBoards(device), c.lines);
    EXPECT_EQ(device.CountOf("GetDevices"), 1u);
    EXPECT_EQ(device.CountOf("QueryDeviceInfo"), c.lines.size());
}

INSTANTIATE_TEST_SUITE_P(BoardDetection, DetectBoardsTest, ::testing::ValuesIn(kDetectCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BoardDetection, EveryBitOfTheMaskIsABoard) {
    ScriptedDevice device;
    device.mask = 0xFFFFFFFFu;
    const std::vector<std::string> lines = DetectBoards(device);
    ASSERT_EQ(lines.size(), 32u);
    EXPECT_EQ(lines.front(), "0: Board 0[1234]");
    EXPECT_EQ(lines.back(), "31: Board 31[1234]");
}

TEST(BoardDetection, AsksForTheNameWithTheWholeBufferAndNoUnwantedOutputs) {
    struct Probe : ScriptedDevice {
        uint32_t nameSizeIn = 0;
        bool unusedNull = false;
        uint32_t QueryDeviceInfo(uint32_t index, uint32_t* pid, uint32_t* nameSize, char* name,
                                 uint32_t* unused1, uint32_t* unused2) override {
            nameSizeIn = *nameSize;
            unusedNull = unused1 == nullptr && unused2 == nullptr;
            return ScriptedDevice::QueryDeviceInfo(index, pid, nameSize, name, unused1, unused2);
        }
    } device;
    QueryBoardLine(device, 0);
    EXPECT_EQ(device.nameSizeIn, kBoardNameBufferSize);
    EXPECT_TRUE(device.unusedNull);
}

struct IndexCase {
    const char* line;
    int32_t index;
};

void PrintTo(const IndexCase& c, std::ostream* out) { *out << '"' << c.line << '"'; }

class DeviceIndexTest : public ::testing::TestWithParam<IndexCase> {};

TEST_P(DeviceIndexTest, ReadsTheNumberBeforeTheFirstColon) {
    EXPECT_EQ(DeviceIndexOfLine(GetParam().line), GetParam().index);
}

INSTANTIATE_TEST_SUITE_P(BoardDetection, DeviceIndexTest,
                         ::testing::Values(IndexCase{"0: Board[0001]", 0},
                                           IndexCase{"31: Last[FFFF]", 31},
                                           IndexCase{"3: Port: 7:8[0010]", 3},
                                           IndexCase{"12:", 12}, IndexCase{"7", 7}));

TEST(BoardDetection, ALineWithoutAnIndexIsRefused) {
    for (const char* line : {"", ": Board", "x: Board", "1x: Board", " 1: Board",
                             "99999999999: Board"}) {
        EXPECT_THROW(DeviceIndexOfLine(line), std::invalid_argument) << line;
    }
}

}  // namespace
