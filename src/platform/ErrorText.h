#pragma once

#include <cstdint>
#include <string>

namespace platform {

//! The operating system's own text for an error code (errno on Linux, GetLastError() on
//! Windows), for messages that say why something failed.
std::string ErrorText(uint32_t code);

}  // namespace platform
