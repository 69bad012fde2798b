#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

//! pattern with %1, %2, ... replaced by the arguments in turn.
std::string Substitute(std::string_view pattern, std::initializer_list<std::string> arguments);

//! A time in seconds as measured, to a tenth: "1.6"; whole seconds without their ".0".
std::string SecondsText(uint32_t milliseconds);

//! Bytes in the larger binary unit that suits them: "512 MiB", "1.0 GiB".
std::string BinaryBytesText(uint64_t bytes);

//! The last part of a path, its folders left out.
std::string FileNameOf(const std::string& path);
