#pragma once

#include <cstdint>
#include <string_view>

//! What reading a count from the command line came to.
enum class CountError {
    None,
    NotACount,  //!< Not a whole number, with or without a multiplier
    TooLarge,   //!< A count, but beyond 64 bits
};

//! A count as the command line writes it: a whole number ("5000"), or a number and a multiplier:
//! k or K, M, G for 1000, 1000², 1000³ ("10k", "2M", "1G", as logic analyzers' command lines
//! take them), Ki, Mi, Gi for 1024, 1024², 1024³ ("64Ki"). With a multiplier the number may
//! have a decimal fraction when the count comes out whole ("2.5M", but not "1.0001k"). Other
//! suffixes ("10m", "5kB") are no count: a lowercase m could as well mean minutes or milli.
CountError ParseCount(std::string_view text, uint64_t& count);
