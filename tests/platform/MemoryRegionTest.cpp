#include "platform/MemoryRegion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

using platform::MemoryRegion;

TEST(MemoryRegion, IsZeroFilledAndWritableToItsLastByte) {
    constexpr size_t kLarge = MemoryRegion::LargePageBytes;
    // Sizes below a large page take small pages; whole large pages are carved out of a larger
    // mapping, where an error in trimming its ends would cut into the region itself.
    for (const size_t bytes : {MemoryRegion::PageBytes, kLarge - MemoryRegion::PageBytes,
                               kLarge, 2 * kLarge}) {
        SCOPED_TRACE(bytes);
        const MemoryRegion region(bytes);
        ASSERT_NE(region.Data(), nullptr);
        EXPECT_EQ(region.Bytes(), bytes);
        const auto* data = static_cast<const unsigned char*>(region.Data());
        EXPECT_TRUE(std::all_of(data, data + bytes, [](unsigned char b) { return b == 0; }));
        std::memset(region.Data(), 0xA5, bytes);
#ifndef _WIN32
        // Large pages can back only memory that starts on their boundary.
        if (bytes % kLarge == 0) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(region.Data()) % kLarge, 0u);
        }
#endif
    }
}

TEST(MemoryRegion, MoreThanTheSystemCanGiveFailsAsExhaustedMemory) {
    // Far past any address space, 32-bit or 64-bit: the request must fail, not hand out a
    // region of nothing.
    EXPECT_THROW(MemoryRegion(std::numeric_limits<size_t>::max() / 4 * 3), std::bad_alloc);
}
