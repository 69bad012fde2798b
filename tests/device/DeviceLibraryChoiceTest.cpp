/*
 * Checks which device library is chosen from two texts, a vendor library path and simulation
 * settings. With both empty the platform decides, and a dynamic_cast shows whether the result is
 * the simulated board. A library that cannot be loaded is reported in the error text, while
 * settings that do not parse throw.
 */
#include "device/DeviceLibraryChoice.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "device/SimulatedBoard.h"

namespace {

#ifdef _WIN32
TEST(DeviceLibraryChoice, DefaultIsTheVendorsLibraryNeverTheSimulation) {
    const DeviceLibraryChoice choice = DeviceLibraryChoice::Make("", "");
    ASSERT_NE(choice.library, nullptr);
    EXPECT_EQ(dynamic_cast<SimulatedBoard*>(choice.library.get()), nullptr);
    // Whether a VELMOR.dll lies beside the tests or not, that is the file it went for.
    if (!choice.error.empty()) {
        EXPECT_NE(choice.error.find("VELMOR.dll"), std::string::npos) << choice.error;
    }
}
#else
TEST(DeviceLibraryChoice, DefaultIsTheSimulatedBoard) {
    const DeviceLibraryChoice choice = DeviceLibraryChoice::Make("", "");
    ASSERT_NE(choice.library, nullptr);
    EXPECT_TRUE(choice.error.empty());
    EXPECT_NE(dynamic_cast<SimulatedBoard*>(choice.library.get()), nullptr);
    // The default simulation has at least one board, so there is something to record from without
    // any settings.
    EXPECT_NE(choice.library->GetDevices(), 0u);
}
#endif

TEST(DeviceLibraryChoice, SimulateChoosesTheSimulatedBoard) {
    const DeviceLibraryChoice choice = DeviceLibraryChoice::Make("", "boards=0x3");
    ASSERT_NE(dynamic_cast<SimulatedBoard*>(choice.library.get()), nullptr);
    EXPECT_EQ(choice.library->GetDevices(), 0x3u);
}

TEST(DeviceLibraryChoice, SimulationSettingsThatDoNotParseAreAUsageError) {
    EXPECT_THROW(DeviceLibraryChoice::Make("", "no-such-key=1"), std::invalid_argument);
}

TEST(DeviceLibraryChoice, AVendorLibraryThatDoesNotLoadLeavesNoBoardsAndSaysWhy) {
    const DeviceLibraryChoice choice = DeviceLibraryChoice::Make("/nonexistent/libvendor.so", "");
    // A failed load still gives an object to call, one that reports an empty mask, so callers can
    // look for boards without testing for null first.
    ASSERT_NE(choice.library, nullptr);
    EXPECT_EQ(choice.library->GetDevices(), 0u);
    EXPECT_NE(choice.error.find("/nonexistent/libvendor.so"), std::string::npos) << choice.error;
}

}  // namespace
