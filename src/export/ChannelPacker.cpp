/*
 * Fills one table per sample byte, each entry holding the kept bits already moved to their packed
 * places.
 */
#include "export/ChannelPacker.h"

ChannelPacker::ChannelPacker(const std::vector<int>& channels) {
    for (uint32_t byte = 0; byte < 256; ++byte) {
        for (size_t k = 0; k < channels.size(); ++k) {
            const int bit = channels[k];
            const uint32_t set = bit < 8 ? (byte >> bit) & 1 : (byte >> (bit - 8)) & 1;
            (bit < 8 ? low_ : high_)[byte] |= set << k;
        }
    }
}
