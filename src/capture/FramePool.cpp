#include "capture/FramePool.h"

#include <cerrno>
#include <cstdint>
#include <new>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

//! The head of a region, in its first bytes. Slots follow, each holding a pointer back to this
//! head, so that a release finds its region without a lookup, then the block: its SampleCount
//! header and its samples, which start on a cache line (the board's writes and the file's
//! copy of them run a little faster so).
struct FramePool::Region {
    size_t bytes;
    uint32_t capacity;  //!< Buffers that will be carved from it
    uint32_t carved = 0;
    std::atomic<uint32_t> released{0};
};

namespace {

constexpr size_t kRegionPointerBytes = sizeof(void*);
constexpr size_t kHeadBytes = 64;
constexpr size_t kPageBytes = 4096;
//! The large page size of x86-64 and arm64 Linux.
constexpr size_t kLargePageBytes = size_t{2} << 20;

constexpr size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

constexpr size_t kSampleAlignment = 64;  // a cache line
//! From the start of a slot to its samples: the region pointer at the start, the block's
//! header just before the samples.
constexpr size_t kSamplesOffset =
    RoundUp(kRegionPointerBytes + FrameBuffer::HeaderBytes, kSampleAlignment);

#ifndef _WIN32

//! Commits every page of the range now, as though written, so that the buffers' first
//! writes find their pages in place. False when memory ran out.
bool Populate(void* memory, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    if (::madvise(memory, bytes, MADV_POPULATE_WRITE) == 0) return true;
    if (errno != EINVAL) return false;  // out of memory; EINVAL: a kernel that lacks it
#endif
    auto* bytePointer = static_cast<volatile unsigned char*>(memory);
    for (size_t offset = 0; offset < bytes; offset += kPageBytes) bytePointer[offset] = 0;
    return true;
}

//! bytes (a multiple of kLargePageBytes) at a large-page boundary, backed by large pages
//! where the system offers them: one fault per 2 MiB instead of one per 4 KiB, which on a
//! virtual machine is most of what taking fresh memory costs.
void* MapLargePages(size_t bytes) {
    // Take a large page more than needed, then give back the ends around the aligned part.
    void* p = ::mmap(nullptr, bytes + kLargePageBytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    auto* raw = static_cast<unsigned char*>(p);
    auto* start = reinterpret_cast<unsigned char*>(
        RoundUp(reinterpret_cast<uintptr_t>(raw), kLargePageBytes));
    const auto head = static_cast<size_t>(start - raw);
    if (head != 0) ::munmap(raw, head);
    ::munmap(start + bytes, kLargePageBytes - head);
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
    if (bytes % kLargePageBytes == 0) return MapLargePages(bytes);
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

//! A region's size: its head and blocks, in whole pages; from a large page's size on, in
//! whole large pages, so that large pages can back it.
size_t RegionBytes(size_t blockBytes) {
    const size_t bytes = RoundUp(blockBytes, kPageBytes);
    return bytes < kLargePageBytes ? bytes : RoundUp(bytes, kLargePageBytes);
}

constexpr size_t Stride(uint32_t points) {
    return RoundUp(kSamplesOffset + 2 * size_t{points}, kSampleAlignment);
}

static_assert(RoundUp(kHeadBytes + FramePool::DefaultBuffersPerRegion * Stride(FramePoints),
                      kPageBytes) <= 2 * kLargePageBytes,
              "a region of the default size must fit the large pages it is given");

}  // namespace

FramePool::FramePool(uint32_t points, size_t maxBuffers, uint32_t buffersPerRegion)
    : points_(points),
      maxBuffers_(maxBuffers),
      buffersPerRegion_(buffersPerRegion == 0 ? 1 : buffersPerRegion),
      stride_(Stride(points)) {}

FramePool::~FramePool() {
    // The region being carved would never fill up; seal it at what was carved, so that it is
    // returned now if its buffers are back, or by its last release.
    if (current_ != nullptr) {
        current_->capacity = current_->carved;
        if (current_->released.load() == current_->carved) UnmapRegion(current_);
    }
}

uint16_t* FramePool::Make() {
    if (Made() >= maxBuffers_) throw std::bad_alloc();
    if (current_ == nullptr || current_->carved == current_->capacity) current_ = MapRegion();
    auto* slot = reinterpret_cast<unsigned char*>(current_) + kHeadBytes +
                 size_t{current_->carved} * stride_;
    ++current_->carved;
    auto* samples = reinterpret_cast<uint16_t*>(slot + kSamplesOffset);
    *RegionPointerOf(samples) = current_;
    if (current_->carved == current_->capacity) current_ = nullptr;  // full; its releases free it
    made_.fetch_add(1, std::memory_order_relaxed);
    // Fresh mappings arrive zero-filled and are never reused, so there is nothing to clear.
    return samples;
}

void FramePool::Release(uint16_t* samples) {
    if (samples == nullptr) return;
    released_.fetch_add(1, std::memory_order_relaxed);
    ReleaseFrom(*RegionPointerOf(samples));
}

FramePool::Region** FramePool::RegionPointerOf(uint16_t* samples) {
    return reinterpret_cast<Region**>(reinterpret_cast<unsigned char*>(samples) - kSamplesOffset);
}

void FramePool::ReleaseFrom(Region* region) {
    // capacity is final here: a region still being carved is the allocator's current one and
    // cannot have all of its capacity released yet.
    if (region->released.fetch_add(1, std::memory_order_acq_rel) + 1 == region->capacity)
        UnmapRegion(region);
}

FramePool::Region* FramePool::MapRegion() {
    const size_t bytes = RegionBytes(kHeadBytes + size_t{buffersPerRegion_} * stride_);
    void* memory = MapZeroed(bytes);
    if (memory == nullptr) throw std::bad_alloc();
    regions_.fetch_add(1, std::memory_order_relaxed);
    return new (memory) Region{bytes, buffersPerRegion_};
}

void FramePool::UnmapRegion(Region* region) {
    const size_t bytes = region->bytes;
    region->~Region();
    Unmap(region, bytes);
    regions_.fetch_sub(1, std::memory_order_relaxed);
}
