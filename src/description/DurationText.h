#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

//! A duration as the command line writes it: a number and its unit, ms, s, m or h ("500ms",
//! "10s", "1.5m", "2h"). The milliseconds it stands for, rounded to the nearest; none for text
//! that is no such duration, or one under a millisecond or too long to count.
std::optional<uint64_t> ParseDurationMs(std::string_view text);

//! ms in the largest unit that writes it exactly, as the command line would ("20s", "5m",
//! "1500ms").
std::string DurationText(uint64_t ms);
