#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bench {

//! The simulated board's stream: sample k holds k mod 65536. Kept to a plain loop so that it
//! vectorises like the board's own.
void FillCounter(uint16_t* samples, uint64_t first, size_t count);

//! Checks that the file at path is the counter from sample 0 on, read in small pieces so the
//! driver stays small. The index of the first sample that breaks it; -1 when none does; -2
//! when the file cannot be read or has an odd length.
int64_t FirstCounterBreak(const std::string& path);

}  // namespace bench
