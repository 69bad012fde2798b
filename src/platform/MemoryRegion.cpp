#include "platform/MemoryRegion.h"

#include <cerrno>
#include <cstdint>
#include <new>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace platform {

namespace {

#ifndef _WIN32

constexpr size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

//! Commits every page of the range now, as though written, so that the first writes find
//! their pages in place. False when memory ran out.
bool Populate(void* memory, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    if (::madvise(memory, bytes, MADV_POPULATE_WRITE) == 0) return true;
    if (errno != EINVAL) return false;  // out of memory; EINVAL: a kernel that lacks it
#endif
    auto* bytePointer = static_cast<volatile unsigned char*>(memory);
    for (size_t offset = 0; offset < bytes; offset += MemoryRegion::PageBytes)
        bytePointer[offset] = 0;
    return true;
}

//! bytes (a multiple of LargePageBytes) at a large-page boundary, backed by large pages where
//! the system offers them.
void* MapLargePages(size_t bytes) {
    constexpr size_t kLarge = MemoryRegion::LargePageBytes;
    // Take a large page more than needed, then give back the ends around the aligned part.
    void* p = ::mmap(nullptr, bytes + kLarge, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    auto* raw = static_cast<unsigned char*>(p);
    auto* start =
        reinterpret_cast<unsigned char*>(RoundUp(reinterpret_cast<uintptr_t>(raw), kLarge));
    const auto head = static_cast<size_t>(start - raw);
    if (head != 0) ::munmap(raw, head);
    ::munmap(start + bytes, kLarge - head);
    (void)::madvise(start, bytes, MADV_HUGEPAGE);  // a hint; without it, small pages serve
    if (!Populate(start, bytes)) {
        ::munmap(start, bytes);
        return nullptr;
    }
    return start;
}

#endif

//! Zero-filled, committed memory, or null.
void* MapZeroed(size_t bytes) {
#ifdef _WIN32
    return ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
#else
    if (bytes % MemoryRegion::LargePageBytes == 0) return MapLargePages(bytes);
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
#endif
}

void Unmap(void* p, size_t bytes) {
#ifdef _WIN32
    (void)bytes;
    ::VirtualFree(p, 0, MEM_RELEASE);
#else
    ::munmap(p, bytes);
#endif
}

}  // namespace

MemoryRegion::MemoryRegion(size_t bytes) : data_(MapZeroed(bytes)), bytes_(bytes) {
    if (data_ == nullptr) throw std::bad_alloc();
}

MemoryRegion::~MemoryRegion() {
    if (data_ != nullptr) Unmap(data_, bytes_);
}

MemoryRegion::MemoryRegion(MemoryRegion&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}

}  // namespace platform
