#include "description/ChannelActivity.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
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

//! Channel words of a batch: batch[c][k] holds bit c of samples 64k to 64k + 63.
using Batch = uint64_t[ChannelActivity::Channels][ChannelActivity::BatchWords];

void PlainBatch(const uint16_t* samples, size_t words, Batch& batch) {
    uint64_t bits[16];
    for (size_t k = 0; k < words; ++k) {
        TransposeFew(samples + k * kWord, kWord, bits);
        for (int c = 0; c < 16; ++c) batch[c][k] = bits[c];
    }
}

#if defined(__x86_64__) || defined(__i386__)
//! Puts mask, the bits of some samples of one channel, at sample offset (a multiple of 8) into
//! word. x86 is little-endian: byte n of a word holds bits 8n to 8n + 7.
template <typename Mask>
inline void PutMask(uint64_t& word, size_t offset, Mask mask) {
    std::memcpy(reinterpret_cast<unsigned char*>(&word) + offset / 8, &mask, sizeof mask);
}

//! A move-mask of bytes takes one bit of 16 (or 32) samples of one channel in one instruction:
//! the samples' low bytes are packed into one vector and their high bytes into another, and
//! each vector gives its eight channels' bits by eight move-masks, each byte shifted left by
//! one (added to itself) between them.
[[gnu::target("sse2")]] void Sse2Batch(const uint16_t* samples, size_t words, Batch& batch) {
    const __m128i lowByte = _mm_set1_epi16(0x00FF);
    for (size_t k = 0; k < words; ++k) {
        for (size_t at = 0; at < kWord; at += 16) {
            const uint16_t* from = samples + k * kWord + at;
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 8));
            __m128i low = _mm_packus_epi16(_mm_and_si128(a, lowByte), _mm_and_si128(b, lowByte));
            __m128i high = _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
            for (int bit = 7; bit >= 0; --bit) {
                PutMask(batch[bit][k], at, static_cast<uint16_t>(_mm_movemask_epi8(low)));
                PutMask(batch[8 + bit][k], at, static_cast<uint16_t>(_mm_movemask_epi8(high)));
                low = _mm_add_epi8(low, low);
                high = _mm_add_epi8(high, high);
            }
        }
    }
}

//! The same, 32 samples at a time.
[[gnu::target("avx2")]] void Avx2Batch(const uint16_t* samples, size_t words, Batch& batch) {
    const __m256i lowByte = _mm256_set1_epi16(0x00FF);
    for (size_t k = 0; k < words; ++k) {
        for (size_t at = 0; at < kWord; at += 32) {
            const uint16_t* from = samples + k * kWord + at;
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 16));
            // Packing works within each half of the vector; the permutation puts the samples
            // back in order.
            __m256i low = _mm256_permute4x64_epi64(
                _mm256_packus_epi16(_mm256_and_si256(a, lowByte), _mm256_and_si256(b, lowByte)),
                0xD8);
            __m256i high = _mm256_permute4x64_epi64(
                _mm256_packus_epi16(_mm256_srli_epi16(a, 8), _mm256_srli_epi16(b, 8)), 0xD8);
            for (int bit = 7; bit >= 0; --bit) {
                PutMask(batch[bit][k], at, static_cast<uint32_t>(_mm256_movemask_epi8(low)));
                PutMask(batch[8 + bit][k], at, static_cast<uint32_t>(_mm256_movemask_epi8(high)));
                low = _mm256_add_epi8(low, low);
                high = _mm256_add_epi8(high, high);
            }
        }
    }
}
#endif

//! x with each set bit also set at the count bits below it: x >> 1 | x >> 2 | ... | x >> count,
//! in doubling steps.
inline uint64_t Below(uint64_t x, uint64_t count) {
    uint64_t smeared = x >> 1;
    for (uint64_t covered = 1; covered < count;) {
        const uint64_t step = std::min(covered, count - covered);
        smeared |= smeared >> step;
        covered += step;
    }
    return smeared;
}

//! The longest run that could still be shorter than shortest (0: none was seen), within a word.
inline uint64_t Limit(uint64_t shortest) {
    return shortest == 0 ? kWord - 1 : std::min<uint64_t>(shortest - 1, kWord - 1);
}

//! shortest lowered to the shortest run inside one word that starts at a bit of starts and
//! ends before the next bit of ends, if shorter: after an edge of one kind the next edge is of
//! the other, so the smallest distance d with a start d bits below an end is such a run.
inline void ShortestInside(uint64_t starts, uint64_t ends, uint64_t& shortest) {
    const uint64_t limit = Limit(shortest);
    if (starts == 0 || ends == 0 || limit == 0) return;
    // Most words hold no run shorter than the shortest so far: one test for all distances.
    if ((starts & Below(ends, limit)) == 0) return;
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

namespace {

using Stretch = ChannelActivity::Stretch;
using Figures = ChannelActivity::Figures;

//! One channel's words, each 64 samples from position on (the last only valid's bits), into its
//! stretch and figures. Kept in registers for the whole batch: the hot loop of the pass.
template <bool Popcount>
[[gnu::always_inline]] inline void Words(Stretch& stretch, Figures& figures, const uint64_t* words,
                                         size_t count, uint64_t position, uint64_t valid) {
    const auto ones = [](uint64_t x) {
        if constexpr (Popcount) {
            return static_cast<uint64_t>(std::popcount(x));
        } else {
            return Ones(x);
        }
    };
    const int top = 63 - std::countl_zero(valid);
    uint64_t level = stretch.level ? 1 : 0;
    uint64_t high = stretch.high;
    uint64_t edgeCount = stretch.edges;
    uint64_t lastEdge = stretch.lastEdge;
    uint64_t shortestHigh = figures.shortestHigh;
    uint64_t shortestLow = figures.shortestLow;
    // A word just like the one before, which was itself like the one before it, adds just what
    // that one did: the same pulses at the same places. Regular lines faster than 64 samples a
    // cycle (a fast clock) are such words, and take this short way.
    uint64_t lastBits = 0;
    uint64_t lastEdges = 0;
    uint64_t lastHigh = 0;
    uint64_t lastFound = 0;
    bool repeats = false;
    for (size_t k = 0; k < count; ++k, position += kWord) {
        const uint64_t bits = words[k];
        const uint64_t edges = (bits ^ (bits << 1 | level)) & valid;
        level = bits >> top & 1u;
        if (repeats && bits == lastBits && edges == lastEdges) {
            high += lastHigh;
            edgeCount += lastFound;
            lastEdge += kWord;
            continue;
        }
        const uint64_t highHere = ones(bits);
        high += highHere;
        if (edges == 0) {
            repeats = false;
            continue;
        }
        const int first = std::countr_zero(edges);
        if (edgeCount == 0) {
            stretch.firstEdge = position + static_cast<uint64_t>(first);
        } else {
            // The run that this word's first edge ends began at the last edge: a whole pulse.
            const uint64_t length = position + static_cast<uint64_t>(first) - lastEdge;
            Shorter((bits >> first & 1u) == 0 ? shortestHigh : shortestLow, length);
        }
        const uint64_t found = ones(edges);
        // A pulse inside the word shorter than the shortest so far needs two edges closer than
        // the longer limit: one test rules most words out.
        const uint64_t limit = std::max(Limit(shortestHigh), Limit(shortestLow));
        if (found >= 2 && limit > 0 && (edges & Below(edges, limit)) != 0) {
            ShortestInside(edges & bits, edges & ~bits, shortestHigh);
            ShortestInside(edges & ~bits, edges & bits, shortestLow);
        }
        repeats = edgeCount > 0 && bits == lastBits && edges == lastEdges;
        lastBits = bits;
        lastEdges = edges;
        lastHigh = highHere;
        lastFound = found;
        edgeCount += found;
        lastEdge = position + static_cast<uint64_t>(63 - std::countl_zero(edges));
    }
    stretch.level = level != 0;
    stretch.high = high;
    stretch.edges = edgeCount;
    stretch.lastEdge = lastEdge;
    figures.shortestHigh = shortestHigh;
    figures.shortestLow = shortestLow;
}

void PlainWords(Stretch& stretch, Figures& figures, const uint64_t* words, size_t count,
                uint64_t position, uint64_t valid) {
    Words<false>(stretch, figures, words, count, position, valid);
}

#if defined(__x86_64__) || defined(__i386__)
//! The same with the processor's popcount instruction, which plain x86-64 may lack.
[[gnu::target("popcnt")]] void PopcountWords(Stretch& stretch, Figures& figures,
                                             const uint64_t* words, size_t count, uint64_t position,
                                             uint64_t valid) {
    Words<true>(stretch, figures, words, count, position, valid);
}

ChannelActivity::WordsFunction ChooseWords() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("popcnt") ? &PopcountWords : &PlainWords;
}

ChannelActivity::BatchFunction ChooseBatch() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return &Avx2Batch;
    return __builtin_cpu_supports("sse2") ? &Sse2Batch : &PlainBatch;
}
#else
ChannelActivity::WordsFunction ChooseWords() {
    return &PlainWords;
}

ChannelActivity::BatchFunction ChooseBatch() {
    return &PlainBatch;
}
#endif

}  // namespace

ChannelActivity::ChannelActivity() : words_(ChooseWords()), batch_(ChooseBatch()) {}

void ChannelActivity::Start(const uint64_t bits[Channels]) {
    for (int c = 0; c < Channels; ++c) {
        const bool level = (bits[c] & 1u) != 0;
        stretches_[c] = Stretch{position_, 0, 0, 0, 0, level, level};
    }
    inStretch_ = true;
}

void ChannelActivity::Feed(std::span<const uint16_t> samples) {
    Batch batch;
    uint64_t bits[Channels];
    for (size_t done = 0; done < samples.size();) {
        const size_t whole = std::min(BatchWords, (samples.size() - done) / kWord);
        if (whole == 0) {
            // The last few samples: one word, partly valid.
            const size_t take = samples.size() - done;
            TransposeFew(samples.data() + done, take, bits);
            if (!inStretch_) Start(bits);
            for (int c = 0; c < Channels; ++c)
                words_(stretches_[c], figures_[c], &bits[c], 1, position_,
                       (uint64_t{1} << take) - 1);
            position_ += take;
            return;
        }
        batch_(samples.data() + done, whole, batch);
        if (!inStretch_) {
            for (int c = 0; c < Channels; ++c) bits[c] = batch[c][0];
            Start(bits);
        }
        for (int c = 0; c < Channels; ++c)
            words_(stretches_[c], figures_[c], batch[c], whole, position_, ~uint64_t{0});
        position_ += whole * kWord;
        done += whole * kWord;
    }
}

void ChannelActivity::Absorb(const std::array<Figures, Channels>& part) {
    const uint64_t samples = part[0].samples;
    if (samples == 0) return;
    if (!inStretch_) {
        uint64_t bits[Channels];
        for (int c = 0; c < Channels; ++c) bits[c] = part[c].firstLevel ? 1u : 0u;
        Start(bits);
    }
    for (int c = 0; c < Channels; ++c) {
        Stretch& stretch = stretches_[c];
        Figures& figures = figures_[c];
        const Figures& taken = part[c];
        // An edge at at, from level before: it ends the pulse that began at the last edge.
        const auto edge = [&](uint64_t at, bool before) {
            if (stretch.edges == 0) {
                stretch.firstEdge = at;
            } else {
                Shorter(before ? figures.shortestHigh : figures.shortestLow, at - stretch.lastEdge);
            }
            ++stretch.edges;
            stretch.lastEdge = at;
        };
        if (stretch.level != taken.firstLevel) edge(position_, stretch.level);
        if (taken.transitions > 0) {
            edge(position_ + taken.firstEdge.value_or(0), taken.firstLevel);
            stretch.edges += taken.transitions - 1;
            stretch.lastEdge = position_ + taken.lastEdge.value_or(0);
            if (taken.shortestHigh > 0) Shorter(figures.shortestHigh, taken.shortestHigh);
            if (taken.shortestLow > 0) Shorter(figures.shortestLow, taken.shortestLow);
        }
        stretch.high += taken.high;
        stretch.level = taken.lastLevel;
    }
    position_ += samples;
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
