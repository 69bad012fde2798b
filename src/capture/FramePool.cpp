#include "capture/FramePool.h"

#include <cstdint>
#include <new>
#include <utility>

#include "platform/MemoryRegion.h"

using platform::MemoryRegion;

//! The head of a region, in its first bytes. Slots follow, each holding a pointer back to this
//! head, so that a release finds its region without a lookup, then the block: its SampleCount
//! header and its samples, which start on a cache line (the board's writes and the file's
//! copy of them run a little faster so).
struct FramePool::Region {
    MemoryRegion memory;  //!< The memory this head lies in; moved out to be given back
    uint32_t capacity;    //!< Buffers that will be carved from it
    uint32_t carved = 0;
    std::atomic<uint32_t> released{0};
};

namespace {

constexpr size_t kRegionPointerBytes = sizeof(void*);
constexpr size_t kHeadBytes = 64;

constexpr size_t RoundUp(size_t n, size_t to) {
    return (n + to - 1) / to * to;
}

constexpr size_t kSampleAlignment = 64;  // a cache line
//! From the start of a slot to its samples: the region pointer at the start, the block's
//! header just before the samples.
constexpr size_t kSamplesOffset =
    RoundUp(kRegionPointerBytes + FrameBuffer::HeaderBytes, kSampleAlignment);

//! A region's size: its head and blocks, in whole pages; from a large page's size on, in
//! whole large pages, so that large pages can back it.
size_t RegionBytes(size_t blockBytes) {
    const size_t bytes = RoundUp(blockBytes, MemoryRegion::PageBytes);
    return bytes < MemoryRegion::LargePageBytes ? bytes
                                                : RoundUp(bytes, MemoryRegion::LargePageBytes);
}

constexpr size_t Stride(uint32_t points) {
    return RoundUp(kSamplesOffset + 2 * size_t{points}, kSampleAlignment);
}

static_assert(RoundUp(kHeadBytes + FramePool::DefaultBuffersPerRegion * Stride(FramePoints),
                      MemoryRegion::PageBytes) <= 2 * MemoryRegion::LargePageBytes,
              "a region of the default size must fit the large pages it is given");

}  // namespace

FramePool::FramePool(uint32_t points, size_t maxBuffers, uint32_t buffersPerRegion)
    : points_(points),
      maxBuffers_(maxBuffers),
      buffersPerRegion_(buffersPerRegion == 0 ? 1 : buffersPerRegion),
      stride_(Stride(points)) {}

FramePool::~FramePool() {
    // Buffers waiting to be handed out again go back to their regions for good.
    for (uint16_t* samples : recycled_) ReleaseFrom(*RegionPointerOf(samples));
    // The region being carved would never fill up; seal it at what was carved, so that it is
    // returned now if its buffers are back, or by its last release.
    if (current_ != nullptr) {
        current_->capacity = current_->carved;
        if (current_->released.load() == current_->carved) UnmapRegion(current_);
    }
}

uint16_t* FramePool::Make() {
    if (uint16_t* samples = TakeRecycled()) return samples;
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

void FramePool::Recycle(uint16_t* samples) {
    if (samples == nullptr) return;
    std::lock_guard lock(recycledLock_);
    recycled_.push_back(samples);
}

uint16_t* FramePool::TakeRecycled() {
    std::lock_guard lock(recycledLock_);
    if (recycled_.empty()) return nullptr;
    uint16_t* samples = recycled_.back();
    recycled_.pop_back();
    return samples;
}

size_t FramePool::Live() const {
    std::lock_guard lock(recycledLock_);
    return Made() - Released() - recycled_.size();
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
    static_assert(sizeof(Region) <= kHeadBytes, "a region's head must fit before its slots");
    MemoryRegion memory(RegionBytes(kHeadBytes + size_t{buffersPerRegion_} * stride_));
    void* head = memory.Data();
    regions_.fetch_add(1, std::memory_order_relaxed);
    return new (head) Region{std::move(memory), buffersPerRegion_};
}

void FramePool::UnmapRegion(Region* region) {
    {
        // The head lies in the memory it owns: take the memory out before the head ends, and
        // give it back once nothing of the head is left to touch.
        const MemoryRegion memory = std::move(region->memory);
        region->~Region();
    }
    regions_.fetch_sub(1, std::memory_order_relaxed);
}
