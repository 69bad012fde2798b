#include "capture/FramePool.h"

#include <new>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

//! The head of a region, in its first bytes. Blocks follow, each preceded by a pointer back
//! to this head, so that a release finds its region without a lookup.
struct FramePool::Region {
    size_t bytes;
    uint32_t capacity;  //!< Buffers that will be carved from it
    uint32_t carved = 0;
    std::atomic<uint32_t> released{0};
};

namespace {

constexpr size_t kRegionPointerBytes = sizeof(void*);
constexpr size_t kHeadBytes = 64;

constexpr size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

//! Zero-filled, committed memory, or null.
void* MapZeroed(size_t bytes) {
#ifdef _WIN32
    return ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
#else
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

FramePool::FramePool(uint32_t points, size_t maxBuffers, uint32_t buffersPerRegion)
    : points_(points),
      maxBuffers_(maxBuffers),
      buffersPerRegion_(buffersPerRegion == 0 ? 1 : buffersPerRegion),
      stride_(RoundUp(kRegionPointerBytes + FrameBuffer::BlockBytes(points), alignof(void*))) {}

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
    *reinterpret_cast<Region**>(slot) = current_;
    if (current_->carved == current_->capacity) current_ = nullptr;  // full; its releases free it
    made_.fetch_add(1, std::memory_order_relaxed);
    // Fresh mappings arrive zero-filled and are never reused, so there is nothing to clear.
    return FrameBuffer::SamplesOf(slot + kRegionPointerBytes);
}

void FramePool::Release(uint16_t* samples) {
    if (samples == nullptr) return;
    auto* slot = static_cast<unsigned char*>(FrameBuffer::BlockOf(samples)) - kRegionPointerBytes;
    released_.fetch_add(1, std::memory_order_relaxed);
    ReleaseFrom(*reinterpret_cast<Region**>(slot));
}

void FramePool::ReleaseFrom(Region* region) {
    // capacity is final here: a region still being carved is the allocator's current one and
    // cannot have all of its capacity released yet.
    if (region->released.fetch_add(1, std::memory_order_acq_rel) + 1 == region->capacity)
        UnmapRegion(region);
}

FramePool::Region* FramePool::MapRegion() {
    const size_t bytes = kHeadBytes + size_t{buffersPerRegion_} * stride_;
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
