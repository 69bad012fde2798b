#pragma once

#include <cstddef>

namespace platform {

//! Memory taken straight from the operating system, zero-filled and committed in one go, and
//! given back to it when the object goes. For blocks that must be written at full speed from
//! their first byte: on Linux every page is faulted in up front, which costs far less than
//! the same faults taken one by one in the middle of the writes.
class MemoryRegion {
public:
    //! The page size the regions are measured in.
    static constexpr size_t PageBytes = 4096;
    //! The large page size of x86-64 and arm64 Linux. A region of a whole number of large pages
    //! starts on a large-page boundary and is backed by large pages where the system offers
    //! them: one fault per 2 MiB instead of one per 4 KiB, which on a virtual machine is most
    //! of what taking fresh memory costs.
    static constexpr size_t LargePageBytes = size_t{2} << 20;

    //! bytes of zero-filled memory, every page of it committed; throws std::bad_alloc when the
    //! system has not that much to give.
    explicit MemoryRegion(size_t bytes);
    ~MemoryRegion();
    //! Takes other's memory over; other is left holding none.
    MemoryRegion(MemoryRegion&& other) noexcept;
    MemoryRegion(const MemoryRegion&) = delete;
    MemoryRegion& operator=(const MemoryRegion&) = delete;

    void* Data() const { return data_; }
    size_t Bytes() const { return bytes_; }

private:
    void* data_;
    size_t bytes_;
};

}  // namespace platform
