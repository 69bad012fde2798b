/*
 * Reads a number with an optional multiplier suffix into a 64-bit count by integer arithmetic
 * alone, so no rounding can turn a fraction into a wrong count. ParseCount splits the text where
 * digits and points end, looks the rest up as a suffix, and drops the point while remembering how
 * many places followed it. It then multiplies by the factor and divides by that power of ten. The
 * caller's count is written only on success.
 */
#include "cli/CountText.h"

#include <array>
#include <charconv>
#include <string>

namespace {

struct Multiplier {
    std::string_view suffix;
    uint64_t factor;
};

constexpr uint64_t kKibi = 1024;
constexpr std::array<Multiplier, 7> kMultipliers{{{"k", 1'000},
                                                  {"K", 1'000},
                                                  {"M", 1'000'000},
                                                  {"G", 1'000'000'000},
                                                  {"Ki", kKibi},
                                                  {"Mi", kKibi* kKibi},
                                                  {"Gi", kKibi* kKibi* kKibi}}};

//! The factor that suffix stands for; 0 for none.
uint64_t FactorOf(std::string_view suffix) {
    for (const Multiplier& multiplier : kMultipliers) {
        if (multiplier.suffix == suffix) return multiplier.factor;
    }
    return 0;
}

//! The decimal digits of text alone, as a number; TooLarge beyond 64 bits.
CountError Digits(std::string_view text, uint64_t& value) {
    if (text.empty()) return CountError::NotACount;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error == std::errc::result_out_of_range) return CountError::TooLarge;
    return error == std::errc() && stop == end ? CountError::None : CountError::NotACount;
}

}  // namespace

CountError ParseCount(std::string_view text, uint64_t& count) {
    const size_t suffixAt = text.find_first_not_of("0123456789.");
    const std::string_view number = text.substr(0, suffixAt);
    const std::string_view suffix =
        suffixAt == std::string_view::npos ? std::string_view() : text.substr(suffixAt);
    const uint64_t factor = suffix.empty() ? 1 : FactorOf(suffix);
    // No multiplier has the factor 0, so 0 can mean an unknown suffix. The whole rest must match:
    // "5kB" looks up "kB" and fails.
    if (factor == 0) return CountError::NotACount;

    // The number as its digits and the places after the point: 2.50 is 25 and 1 place. A
    // fraction is taken with a multiplier only, and only as far as the count comes out whole.
    const size_t point = number.find('.');
    std::string digits(number.substr(0, point));
    size_t places = 0;
    if (point != std::string_view::npos) {
        // "2.0" fails for want of a multiplier and ".5k" for want of a leading digit, but "2.k"
        // passes as 2000.
        if (suffix.empty() || point == 0) return CountError::NotACount;
        std::string_view fraction = number.substr(point + 1);
        if (fraction.find('.') != std::string_view::npos) return CountError::NotACount;
        while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
        digits += fraction;
        places = fraction.size();
    }
    uint64_t value = 0;
    if (const CountError error = Digits(digits, value); error != CountError::None) return error;
    uint64_t scaled = 0;
    if (__builtin_mul_overflow(value, factor, &scaled)) return CountError::TooLarge;
    uint64_t divisor = 1;
    for (size_t place = 0; place < places; ++place) {
        // Overflow comes at 20 places. scaled is below 2^64, thus below 10^20, and not 0 because
        // the last place is not 0, so it could not divide evenly.
        if (__builtin_mul_overflow(divisor, uint64_t{10}, &divisor)) return CountError::NotACount;
    }
    // "1.5Ki" gives 15 * 1024 = 15360, and 15360 / 10 = 1536. "1.0001k" gives 10001000, which
    // 10000 does not divide.
    if (scaled % divisor != 0) return CountError::NotACount;
    count = scaled / divisor;
    return CountError::None;
}
