#include "export/ChannelActivity.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr size_t kWord = 64;

//! The set bits of x. Written out rather than left to the compiler, which without a popcount
//! instruction in the target (plain x86-64) calls a library function for it.
inline uint64_t Ones(uint64_t x) {
    x -= (x >> 1) & 0x5555555555555555ull;
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return (x * 0x0101010101010101ull) >> 56;
}

//! Bit i of bits[c] set when bit c of samples[i] is, for count (< 64) samples.
void TransposeFew(const uint16_t* samples, size_t count, uint64_t bits[16]) {
    std::fill(bits, bits + 16, 0);
    for (size_t i = 0; i < count; ++i)
        for (int c = 0; c < 16; ++c) bits[c] |= uint64_t{(samples[i] >> c) & 1u} << i;
}

#if defined(__SSE2__)
//! The top bit of each byte of bytes after shifting each byte's bit Bit to its top.
template <int Bit>
inline uint16_t BitOfBytes(__m128i bytes) {
    return static_cast<uint16_t>(_mm_movemask_epi8(_mm_slli_epi16(bytes, 7 - Bit)));
}

template <int... Bits>
inline void SixteenSamples(const uint16_t* samples, uint16_t masks[16][4], int k,
                           std::integer_sequence<int, Bits...>) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + 8));
    const __m128i lowByte = _mm_set1_epi16(0x00FF);
    const __m128i low = _mm_packus_epi16(_mm_and_si128(a, lowByte), _mm_and_si128(b, lowByte));
    const __m128i high = _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
    ((masks[Bits][k] = BitOfBytes<Bits>(low)), ...);
    ((masks[8 + Bits][k] = BitOfBytes<Bits>(high)), ...);
}
#endif

//! 64 samples as one word per channel: bit i of bits[c] is bit c of samples[i].
void Transpose(const uint16_t* samples, uint64_t bits[16]) {
#if defined(__SSE2__)
    // The byte-wise move-mask takes 16 samples' bit of one channel in one instruction.
    uint16_t masks[16][4];
    for (int k = 0; k < 4; ++k)
        SixteenSamples(samples + 16 * k, masks, k, std::make_integer_sequence<int, 8>());
    for (int c = 0; c < 16; ++c) {
        bits[c] = uint64_t{masks[c][0]} | uint64_t{masks[c][1]} << 16 |
                  uint64_t{masks[c][2]} << 32 | uint64_t{masks[c][3]} << 48;
    }
#else
    TransposeFew(samples, kWord, bits);
#endif
}

//! shortest lowered to the shortest run inside one word that starts at a bit of starts and
//! ends before the next bit of ends, if shorter: after an edge of one kind the next edge is of
//! the other, so the smallest distance d with a start d bits below an end is such a run.
inline void ShortestInside(uint64_t starts, uint64_t ends, uint64_t& shortest) {
    if (starts == 0 || ends == 0) return;
    const uint64_t limit = shortest == 0 ? kWord - 1 : std::min<uint64_t>(shortest - 1, kWord - 1);
    for (uint64_t d = 1; d <= limit; ++d) {
        if ((starts & (ends >> d)) != 0) {
            shortest = d;
            return;
        }
    }
}

inline void Shorter(uint64_t& shortest, uint64_t length) {
    if (shortest == 0 || length < shortest) shortest = length;
}

}  // namespace

void ChannelActivity::Feed(std::span<const uint16_t> samples) {
    uint64_t bits[16];
    for (size_t done = 0; done < samples.size();) {
        const size_t take = std::min(kWord, samples.size() - done);
        if (take == kWord) {
            Transpose(samples.data() + done, bits);
        } else {
            TransposeFew(samples.data() + done, take, bits);
        }
        if (!inStretch_) {
            for (int c = 0; c < Channels; ++c) {
                const bool level = (bits[c] & 1u) != 0;
                stretches_[c] = Stretch{position_, 0, 0, 0, 0, level, level};
            }
            inStretch_ = true;
        }
        const uint64_t valid = take == kWord ? ~uint64_t{0} : (uint64_t{1} << take) - 1;
        for (int c = 0; c < Channels; ++c) Word(c, bits[c], valid);
        position_ += take;
        done += take;
    }
}

void ChannelActivity::Word(int channel, uint64_t bits, uint64_t valid) {
    Stretch& stretch = stretches_[channel];
    const uint64_t before = stretch.level ? 1 : 0;
    const uint64_t edges = (bits ^ (bits << 1 | before)) & valid;
    const int top = std::countl_zero(valid);
    stretch.level = (bits >> (63 - top) & 1u) != 0;
    // Whole words of one level are the common case on all but the fastest lines.
    if (bits == valid) {
        stretch.high += static_cast<uint64_t>(64 - top);
    } else if (bits != 0) {
        stretch.high += Ones(bits);
    }
    if (edges == 0) return;

    Figures& figures = figures_[channel];
    const uint64_t rising = edges & bits;
    const uint64_t falling = edges & ~bits;
    const int first = std::countr_zero(edges);
    const uint64_t firstAt = position_ + static_cast<uint64_t>(first);
    if (stretch.edges == 0) {
        stretch.firstEdge = firstAt;
    } else {
        // The run that this word's first edge ends began at the last edge: a whole pulse.
        const bool wasHigh = (falling >> first & 1u) != 0;
        Shorter(wasHigh ? figures.shortestHigh : figures.shortestLow, firstAt - stretch.lastEdge);
    }
    const uint64_t count = Ones(edges);
    if (count >= 2) {
        ShortestInside(rising, falling, figures.shortestHigh);
        ShortestInside(falling, rising, figures.shortestLow);
    }
    stretch.edges += count;
    stretch.lastEdge = position_ + static_cast<uint64_t>(63 - std::countl_zero(edges));
}

void ChannelActivity::Break() {
    CloseStretches();
}

void ChannelActivity::CloseStretches() {
    if (!inStretch_) return;
    inStretch_ = false;
    for (int c = 0; c < Channels; ++c) {
        const Stretch& stretch = stretches_[c];
        Figures& figures = figures_[c];
        if (figures.samples == 0) figures.firstLevel = stretch.startLevel;
        figures.lastLevel = stretch.level;
        figures.samples += position_ - stretch.start;
        figures.high += stretch.high;
        figures.transitions += stretch.edges;
        if (stretch.edges == 0) continue;
        if (!figures.firstEdge) figures.firstEdge = stretch.firstEdge;
        figures.lastEdge = stretch.lastEdge;
        // The pulses are the runs from the first edge to the last; they alternate, starting
        // with the level the first edge went to.
        const uint64_t pulses = stretch.edges - 1;
        const uint64_t leadingHigh = stretch.startLevel ? stretch.firstEdge - stretch.start : 0;
        const uint64_t trailingHigh = stretch.level ? position_ - stretch.lastEdge : 0;
        const uint64_t highInPulses = stretch.high - leadingHigh - trailingHigh;
        const uint64_t highPulses = stretch.startLevel ? pulses / 2 : (pulses + 1) / 2;
        figures.highPulses += highPulses;
        figures.highPulseSamples += highInPulses;
        figures.lowPulses += pulses - highPulses;
        figures.lowPulseSamples += stretch.lastEdge - stretch.firstEdge - highInPulses;
    }
}

uint64_t ChannelActivity::TransitionsSoFar(int channel) const {
    return figures_[channel].transitions + (inStretch_ ? stretches_[channel].edges : 0);
}

uint64_t ChannelActivity::HighSoFar(int channel) const {
    return figures_[channel].high + (inStretch_ ? stretches_[channel].high : 0);
}

std::optional<double> ChannelActivity::Figures::Period() const {
    if (highPulses < 2 || lowPulses < 2) return std::nullopt;
    const double high = static_cast<double>(highPulseSamples) / static_cast<double>(highPulses);
    const double low = static_cast<double>(lowPulseSamples) / static_cast<double>(lowPulses);
    const auto near = [](double mean, uint64_t shortest) {
        return mean <= static_cast<double>(shortest) * 1.01 + 1.0;
    };
    if (!near(high, shortestHigh) || !near(low, shortestLow)) return std::nullopt;
    return high + low;
}
