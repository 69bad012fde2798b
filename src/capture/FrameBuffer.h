#pragma once

#include <cstddef>
#include <cstdint>

//! Samples requested per frame and the sample capacity of every frame buffer.
inline constexpr int32_t FramePoints = 8192;

//! A frame buffer is one block: a 32-bit SampleCount header immediately followed by the
//! samples. Threads pass the address of the first sample around (that is what the board
//! fills); the header is the 32-bit word just before it.
struct FrameBuffer {
    static constexpr size_t HeaderBytes = sizeof(uint32_t);
    static constexpr size_t BlockBytes(uint32_t points) { return HeaderBytes + 2 * size_t{points}; }

    static uint32_t& SampleCount(uint16_t* samples) {
        return *reinterpret_cast<uint32_t*>(reinterpret_cast<unsigned char*>(samples) - HeaderBytes);
    }
    static uint16_t* SamplesOf(void* block) {
        return reinterpret_cast<uint16_t*>(static_cast<unsigned char*>(block) + HeaderBytes);
    }
    static void* BlockOf(uint16_t* samples) {
        return reinterpret_cast<unsigned char*>(samples) - HeaderBytes;
    }
};
