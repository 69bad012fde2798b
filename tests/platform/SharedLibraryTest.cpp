#include "platform/SharedLibrary.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/InScratchFolder.h"

using platform::SharedLibrary;

TEST(SharedLibrary, AnEmptyPathLoadsNothingRatherThanTheProgramItself) {
    // The system's loader takes an empty name for the running program, whose symbols (the C
    // library's among them) would then pass for a library's. A lookup in no library at all
    // must find nothing either, though a null handle means "everywhere" to the Linux loader.
    const SharedLibrary library("");
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_FALSE(library.Error().empty());
    EXPECT_EQ(library.Symbol("malloc"), nullptr);
}

#ifndef _WIN32
// A name without a slash names the file in the current folder, as a path does, and not a library
// of that name on the system's library path (which the loader would otherwise take instead).
TEST(SharedLibrary, ANameWithoutASlashIsTheFileInTheCurrentFolder) {
    const InScratchFolder scratch("digirec_shared_library_name");
    // libm.so.6 is on the system's library path and already loaded into this process.
    EXPECT_FALSE(SharedLibrary("libm.so.6").IsLoaded()) << "the system's libm was loaded";

    std::filesystem::copy_file(FAKE_VENDOR_LIBRARY, "libm.so.6");
    const SharedLibrary library("libm.so.6");
    ASSERT_TRUE(library.IsLoaded()) << library.Error();
    EXPECT_NE(library.Symbol("GetDevices"), nullptr);
    EXPECT_NE(SharedLibrary("./libm.so.6").Symbol("GetDevices"), nullptr);
}
#endif
