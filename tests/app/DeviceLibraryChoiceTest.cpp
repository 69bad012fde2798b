/*
 * Checks how command line options become a device library: settings that do not parse throw, while
 * a library that does not load is reported in the error text.
 */
#include "DeviceLibraryChoice.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "CommandLine.h"

namespace {

TEST(DeviceLibraryChoice, DefaultIsTheSimulatedBoard) {
    const DeviceLibraryChoice choice = DeviceLibraryChoice::FromCommandLine({});
    ASSERT_NE(choice.library, nullptr);
    EXPECT_TRUE(choice.error.empty());
    EXPECT_NE(choice.library->GetDevices(), 0u);
}

TEST(DeviceLibraryChoice, SimulationSettingsThatDoNotParseAreAUsageError) {
    CommandLine options;
    options.simulate = "no-such-key=1";
    EXPECT_THROW(DeviceLibraryChoice::FromCommandLine(options), std::invalid_argument);
}

TEST(DeviceLibraryChoice, AVendorLibraryThatDoesNotLoadLeavesNoBoardsAndSaysWhy) {
    CommandLine options;
    options.deviceLibrary = "/nonexistent/libvendor.so";
    const DeviceLibraryChoice choice = DeviceLibraryChoice::FromCommandLine(options);
    // The library object exists even after a failed load, so a caller can query it and gets 0,
    // without a null check first.
    ASSERT_NE(choice.library, nullptr);
    EXPECT_EQ(choice.library->GetDevices(), 0u);
    EXPECT_NE(choice.error.find("/nonexistent/libvendor.so"), std::string::npos) << choice.error;
}

}  // namespace
