#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

//! Writes numbers as decimal text, fast for numbers that follow one another closely, as a
//! VCD's times do: one is written before nearly every sample. The last eight digits are made
//! at once in a 64-bit word from a handful of multiplications and stored whole; the digits
//! before them change only every 10^8 and are kept as text.
class DecimalWriter {
public:
    //! Bytes Write() may store at out, beyond the digits it writes too.
    static constexpr size_t Room = 32;

    //! Writes value's digits (no leading zeros; "0" for zero) at out, which must have Room
    //! bytes; returns the end of the digits.
    char* Write(char* out, uint64_t value) {
        if (value >= LowDigitsBound) return WriteLong(out, value);
        const uint64_t digits = EightDigits(static_cast<uint32_t>(value));
        // Leading zeros are the low bytes that are 0; the last digit always stays.
        const int zeros = digits == 0 ? 7 : std::countr_zero(digits) / 8;
        const uint64_t text = (digits | AsciiZeros) >> (8 * zeros);
        std::memcpy(out, &text, 8);
        return out + (8 - zeros);
    }

private:
    static_assert(std::endian::native == std::endian::little,
                  "the digits' word is stored as it is, first digit in its lowest byte");
    static constexpr uint64_t LowDigitsBound =
        100'000'000;  //!< The numbers the last eight digits hold
    static constexpr uint64_t AsciiZeros = 0x3030303030303030ULL;  //!< '0' in every byte

    //! The eight decimal digits of value (below 10^8), leading zeros included, one a byte, the
    //! first in the lowest byte; 0 to 9, not yet text. Each step splits every lane of the word
    //! in two at once: into halves of four digits, then of two, then single digits, dividing
    //! by a multiplication with a scaled reciprocal that is exact for the lane's range.
    static uint64_t EightDigits(uint32_t value) {
        uint64_t merged = (value / 10000) | (uint64_t{value % 10000} << 32);
        uint64_t high = ((merged * 10486) >> 20) & 0x0000007F0000007FULL;
        merged = high | ((merged - high * 100) << 16);
        high = ((merged * 103) >> 10) & 0x000F000F000F000FULL;
        return high | ((merged - high * 10) << 8);
    }

    //! Numbers of more than eight digits.
    char* WriteLong(char* out, uint64_t value);

    uint64_t highBase_ = 0;  //!< The multiple of 10^8 that high_ stands for (0: none)
    char high_[16] = {};     //!< Its digits before the last eight
    size_t highLength_ = 0;
};
