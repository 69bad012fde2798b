#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace platform {

//! True when stream goes to a terminal (a console window on Windows), where a line may be
//! rewritten in place; false for a file or a pipe.
bool IsTerminal(std::FILE* stream);

//! Characters in a line of the terminal that stream goes to; 0 when unknown.
size_t TerminalColumns(std::FILE* stream);

//! Bytes of memory the system could give the process now without swapping; 0 when unknown.
uint64_t AvailableMemoryBytes();

}  // namespace platform
