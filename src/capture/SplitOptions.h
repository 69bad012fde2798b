#pragma once

#include <cstdint>
#include <optional>

//! How a streamed run is cut into segments (--split, --keep, --keep-free).
struct SplitOptions {
    std::optional<uint64_t> bytes;  //!< --split SIZE: a segment holds at most this many bytes
    std::optional<uint64_t> ms;     //!< --split DURATION: a segment spans this much capture
    std::optional<uint32_t> keep;   //!< --keep N: closed segments kept at most
    //! --keep-free SIZE: the free space the run leaves on the disk; absent: the default for
    //! the disk (see DefaultKeepFree); 0: no watch.
    std::optional<uint64_t> keepFreeBytes;
    //! --rearm: a segment per triggered event, rather than by size or time.
    bool perEvent = false;

    bool Active() const { return bytes.has_value() || ms.has_value(); }

    //! The free space a run in segments leaves on a disk of capacity bytes when not told:
    //! 1 GiB, or a twentieth of a smaller disk (16 GB card: 800 MB), enough for the system
    //! and other programs to go on writing; 1 GiB when the capacity is unknown (0).
    static uint64_t DefaultKeepFree(uint64_t capacity) {
        constexpr uint64_t kGiB = uint64_t{1} << 30;
        return capacity == 0 ? kGiB : capacity / 20 < kGiB ? capacity / 20 : kGiB;
    }
};
