#pragma once

#include <cstddef>
#include <string>

namespace bench {

//! Writes all bytes with write() calls, continuing short ones; false on an error or no progress.
bool WriteAll(int fd, const char* data, size_t bytes);

//! Waits until the file system holding the folder dir has settled what was written or removed
//! (freeing, discarding), so that the next measurement does not pay for it.
void SettleFolder(const std::string& dir);

}  // namespace bench
