#include "capture/TriggerScan.h"

#include <algorithm>
#include <bit>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

constexpr unsigned kWord = 64;

//! Bit i set when sample i, of count (up to 64), has its bit channel set.
uint64_t PlainBits(const uint16_t* samples, unsigned count, int channel) {
    uint64_t bits = 0;
    for (unsigned i = 0; i < count; ++i) bits |= uint64_t{(samples[i] >> channel) & 1u} << i;
    return bits;
}

//! The first of count samples whose masked bits have the value; count when none.
size_t PlainMatch(const uint16_t* samples, size_t count, uint16_t mask, uint16_t value) {
    for (size_t i = 0; i < count; ++i)
        if ((samples[i] & mask) == value) return i;
    return count;
}

#if defined(__x86_64__) || defined(__i386__)
//! The same, 64 samples at a time: each sample shifted so that the channel's bit is its sign,
//! packed to bytes (a saturating pack keeps the sign), and the signs taken by a move-mask.
[[gnu::target("sse2")]] uint64_t Sse2Bits(const uint16_t* samples, int channel) {
    const __m128i shift = _mm_cvtsi32_si128(15 - channel);
    uint64_t bits = 0;
    for (unsigned at = 0; at < kWord; at += 16) {
        const __m128i a =
            _mm_sll_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + at)), shift);
        const __m128i b = _mm_sll_epi16(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + at + 8)), shift);
        bits |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_packs_epi16(a, b)))} << at;
    }
    return bits;
}

[[gnu::target("avx2")]] uint64_t Avx2Bits(const uint16_t* samples, int channel) {
    const __m128i shift = _mm_cvtsi32_si128(15 - channel);
    uint64_t bits = 0;
    for (unsigned at = 0; at < kWord; at += 32) {
        const __m256i a = _mm256_sll_epi16(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples + at)), shift);
        const __m256i b = _mm256_sll_epi16(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples + at + 16)), shift);
        // Packing works within each half of the vector; the permutation puts the samples back
        // in order.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi16(a, b), 0xD8);
        bits |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(packed))} << at;
    }
    return bits;
}

//! Compares 16 samples (8 with SSE2) to an instruction; a move-mask of the comparison gives
//! two bits per sample.
[[gnu::target("sse2")]] size_t Sse2Match(const uint16_t* samples, size_t count, uint16_t mask,
                                         uint16_t value) {
    const __m128i m = _mm_set1_epi16(static_cast<short>(mask));
    const __m128i v = _mm_set1_epi16(static_cast<short>(value));
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i));
        const int hits = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(s, m), v));
        if (hits != 0)
            return i + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(hits))) / 2;
    }
    return i + PlainMatch(samples + i, count - i, mask, value);
}

[[gnu::target("avx2")]] size_t Avx2Match(const uint16_t* samples, size_t count, uint16_t mask,
                                         uint16_t value) {
    const __m256i m = _mm256_set1_epi16(static_cast<short>(mask));
    const __m256i v = _mm256_set1_epi16(static_cast<short>(value));
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples + i));
        const int hits = _mm256_movemask_epi8(_mm256_cmpeq_epi16(_mm256_and_si256(s, m), v));
        if (hits != 0)
            return i + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(hits))) / 2;
    }
    return i + PlainMatch(samples + i, count - i, mask, value);
}
#endif

using BitsFunction = uint64_t (*)(const uint16_t*, int);
using MatchFunction = size_t (*)(const uint16_t*, size_t, uint16_t, uint16_t);

uint64_t PlainWordBits(const uint16_t* samples, int channel) {
    return PlainBits(samples, kWord, channel);
}

BitsFunction ChooseBits() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return &Avx2Bits;
    if (__builtin_cpu_supports("sse2")) return &Sse2Bits;
#endif
    return &PlainWordBits;
}

MatchFunction ChooseMatch() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return &Avx2Match;
    if (__builtin_cpu_supports("sse2")) return &Sse2Match;
#endif
    return &PlainMatch;
}

//! A mask of the count lowest bits.
constexpr uint64_t Low(unsigned count) {
    return count >= kWord ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
}

}  // namespace

TriggerScan::TriggerScan(const TriggerCondition& condition) : condition_(condition) {}

std::optional<size_t> TriggerScan::Find(std::span<const uint16_t> samples) {
    const std::optional<size_t> at = condition_.Which() == TriggerCondition::Kind::Pattern
                                         ? FindPattern(samples)
                                         : FindEdge(samples);
    seen_ += at ? *at + 1 : samples.size();
    return at;
}

void TriggerScan::Break() {
    level_.reset();
    riseAt_.reset();
}

std::optional<size_t> TriggerScan::FindPattern(std::span<const uint16_t> samples) {
    static const MatchFunction match = ChooseMatch();
    const size_t at = match(samples.data(), samples.size(), condition_.Mask(), condition_.Value());
    if (at == samples.size()) return std::nullopt;
    return at;
}

std::optional<size_t> TriggerScan::FindEdge(std::span<const uint16_t> samples) {
    static const BitsFunction wordBits = ChooseBits();
    const int channel = condition_.Channel();
    for (size_t at = 0; at < samples.size(); at += kWord) {
        const auto count = static_cast<unsigned>(std::min<size_t>(kWord, samples.size() - at));
        const uint64_t bits = count == kWord ? wordBits(samples.data() + at, channel)
                                             : PlainBits(samples.data() + at, count, channel);
        const unsigned edge = EdgeIn(bits, count, seen_ + at);
        if (edge < count) {
            level_ = ((bits >> edge) & 1u) != 0;
            return at + edge;
        }
        level_ = ((bits >> (count - 1)) & 1u) != 0;
    }
    return std::nullopt;
}

unsigned TriggerScan::EdgeIn(uint64_t bits, unsigned count, uint64_t first) {
    // Each sample's bit beside the one before it: the sample before the first is the last
    // level seen, and after a gap there is none, so the first sample makes no edge.
    const uint64_t before = (bits << 1) | (level_.value_or(false) ? 1u : 0u);
    const uint64_t known = Low(count) & (level_ ? ~uint64_t{0} : ~uint64_t{1});
    const uint64_t rises = bits & ~before & known;
    const uint64_t falls = ~bits & before & known;
    using Kind = TriggerCondition::Kind;
    switch (condition_.Which()) {
        case Kind::Rise:
            return rises != 0 ? static_cast<unsigned>(std::countr_zero(rises)) : kWord;
        case Kind::Fall:
            return falls != 0 ? static_cast<unsigned>(std::countr_zero(falls)) : kWord;
        case Kind::Edge:
            return (rises | falls) != 0 ? static_cast<unsigned>(std::countr_zero(rises | falls))
                                        : kWord;
        default:
            break;
    }
    // Pulses: from each rise to the next fall, in order; the width is the samples high.
    uint64_t edges = rises | falls;
    const uint64_t width = condition_.WidthSamples();
    const bool longer = condition_.Which() == Kind::PulseLonger;
    while (edges != 0) {
        const auto edge = static_cast<unsigned>(std::countr_zero(edges));
        edges &= edges - 1;
        const uint64_t position = first + edge;
        if (((rises >> edge) & 1u) != 0) {
            riseAt_ = position;
            continue;
        }
        if (!riseAt_) continue;
        const uint64_t high = position - *riseAt_;
        riseAt_.reset();
        if (longer ? high > width : high < width) return edge;
    }
    return kWord;
}
