#pragma once

#include <cstdint>
#include <string>

namespace platform {

//! Codes of the program's own beside the system's, where a file operation fails for a reason
//! the system has no code for. Bit 29 marks a code of the application's own, which no system
//! code has.
inline constexpr uint32_t kErrorIsFolder = 0x20000101;  //!< A folder where a file is wanted
//! A device, a pipe or a socket where a file is wanted: it cannot be read as a file of a
//! known length, and a pipe with no writer would keep its reader waiting for ever.
inline constexpr uint32_t kErrorNotAFile = 0x20000102;

//! The operating system's own text for an error code (errno on Linux, GetLastError() on
//! Windows), or the words for one of the codes above, for messages that say why something
//! failed.
std::string ErrorText(uint32_t code);

}  // namespace platform
