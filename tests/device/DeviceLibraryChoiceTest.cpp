#include "device/DeviceLibraryChoice.h"

#include <gtest/gtest.h>

#include <stdexcept>


namespace {

TEST(DeviceLibraryChoice, DefaultIsTheSimulatedBoard) {
    const DeviceLibraryChoice choice = DeviceLibraryChoice::Make("", "");
    ASSERT_NE(choice.library, nullptr);
    EXPECT_TRUE(choice.error.empty());
    EXPECT_NE(choice.library->GetDevices(), 0u);
}

TEST(DeviceLibraryChoice, SimulationSettingsThatDoNotParseAreAUsageError) {
    EXPECT_THROW(DeviceLibraryChoice::Make("", "no-such-key=1"), std::invalid_argument);
}

TEST(DeviceLibraryChoice, AVendorLibraryThatDoesNotLoadLeavesNoBoardsAndSaysWhy) {
    const DeviceLibraryChoice choice = DeviceLibraryChoice::Make("/nonexistent/libvendor.so", "");
    ASSERT_NE(choice.library, nullptr);
    EXPECT_EQ(choice.library->GetDevices(), 0u);
    EXPECT_NE(choice.error.find("/nonexistent/libvendor.so"), std::string::npos) << choice.error;
}

}  // namespace
