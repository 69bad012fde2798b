#include "platform/SharedLibrary.h"

#include <gtest/gtest.h>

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
