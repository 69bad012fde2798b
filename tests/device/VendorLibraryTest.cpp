#include "device/VendorLibrary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;

TEST(VendorLibrary, ForwardsEveryCallWithItsArguments) {
    const auto library = VendorLibrary::Load(FAKE_VENDOR_LIBRARY);
    EXPECT_EQ(library->Path(), FAKE_VENDOR_LIBRARY);
    EXPECT_EQ(library->GetDevices(), 0b101u);

    uint32_t pid = 0;
    uint32_t nameSize = 256;
    char name[256] = {};
    uint32_t extra1 = 0;
    uint32_t extra2 = 0;
    EXPECT_EQ(library->QueryDeviceInfo(2, &pid, &nameSize, name, &extra1, &extra2), 0u);
    EXPECT_EQ(pid, 0xF02u);
    EXPECT_EQ(std::string(name, nameSize), "Fake board 2");
    EXPECT_EQ(extra1, 1u);
    EXPECT_EQ(extra2, 2u);
    EXPECT_EQ(library->QueryDeviceInfo(1, &pid, &nameSize, name, nullptr, nullptr), 1167u);

    double readHz = 5.0;
    double writeHz = 7.0;
    EXPECT_EQ(library->DIO_StreamSetClocks(0, &readHz, &writeHz), 0u);
    EXPECT_EQ(readHz, 1005.0);
    EXPECT_EQ(writeHz, 2007.0);

    EXPECT_EQ(library->DIO_StreamOpen(0, kTrueFlag), 0u);
    EXPECT_EQ(library->DIO_StreamOpen(0, 0), 87u);

    uint8_t outMask = 0x0A;
    uint32_t data = 0x100;
    uint8_t tristate = 0x03;
    EXPECT_EQ(library->DIO_ConfigureEx(2, &outMask, &data, &tristate), 0x30Au);
    uint8_t value = 0;
    EXPECT_EQ(library->DIO_Read1(2, 8, &value), 0u);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(library->DIO_Write1(2, 8, 0), 0u);
    EXPECT_EQ(library->DIO_Read1(2, 8, &value), 0u);
    EXPECT_EQ(value, 0);

    EXPECT_EQ(library->VELMOR_ClearFIFO(0, 65534), 0u);
    uint16_t frame[4] = {};
    uint32_t bytes = 0;
    EXPECT_EQ(library->DIO_StreamFrame(0, 4, frame, &bytes), 0u);
    EXPECT_EQ(bytes, 8u);
    EXPECT_THAT(frame, ::testing::ElementsAre(65534, 65535, 0, 1));

    EXPECT_EQ(library->DIO_StreamClose(0), 0u);
    EXPECT_EQ(library->DIO_StreamClose(3), 1167u);
}

TEST(VendorLibrary, LoadFailuresNameTheFileAndTheReason) {
    const std::string notALibrary = ::testing::TempDir() + "digirec_not_a_library.so";
    std::ofstream(notALibrary) << "just text\n";

    struct Case {
        std::string path;
        std::vector<std::string> messageParts;
    };
    const Case cases[] = {
        {"/nonexistent/libboard.so", {"'/nonexistent/libboard.so'", "No such file"}},
        {notALibrary, {"'" + notALibrary + "'", "cannot load"}},
        {FAKE_VENDOR_PARTIAL_LIBRARY, {FAKE_VENDOR_PARTIAL_LIBRARY, "lacks", "DIO_StreamClose"}},
        {"", {"no device library"}},
    };
    for (const Case& c : cases) {
        try {
            VendorLibrary::Load(c.path);
            ADD_FAILURE() << "loaded " << c.path;
        } catch (const std::runtime_error& error) {
            for (const std::string& part : c.messageParts) {
                EXPECT_THAT(error.what(), HasSubstr(part)) << c.path;
            }
        }
    }
    std::remove(notALibrary.c_str());
}

}  // namespace
