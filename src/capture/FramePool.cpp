#include "capture/FramePool.h"

#include <cstdlib>
#include <new>

uint16_t* FramePool::Make() {
    if (Made() >= maxBuffers_) throw std::bad_alloc();
    void* block = std::calloc(1, FrameBuffer::BlockBytes(points_));
    if (block == nullptr) throw std::bad_alloc();
    made_.fetch_add(1, std::memory_order_relaxed);
    return FrameBuffer::SamplesOf(block);
}

void FramePool::Release(uint16_t* samples) {
    if (samples == nullptr) return;
    std::free(FrameBuffer::BlockOf(samples));
    released_.fetch_add(1, std::memory_order_relaxed);
}
