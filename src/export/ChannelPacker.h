#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

//! Moves the kept channels of a sample next to each other: the first channel kept becomes bit 0,
//! the next bit 1, and so on ("0,3,8-15" puts channel 3 at bit 1 and channel 8 at bit 2). Two
//! table look-ups a sample, whatever the channels.
class ChannelPacker {
public:
    explicit ChannelPacker(const std::vector<int>& channels);
    uint32_t operator()(uint16_t sample) const { return low_[sample & 0xFF] | high_[sample >> 8]; }

private:
    uint32_t low_[256] = {};
    uint32_t high_[256] = {};
};
