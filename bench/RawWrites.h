#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bench {

//! Writes all bytes with write() calls, continuing short ones; false on an error or no progress.
bool WriteAll(int fd, const char* data, size_t bytes);

//! Waits until the file system holding the folder dir has settled what was written or removed
//! (freeing, discarding), so that the next measurement does not pay for it.
void SettleFolder(const std::string& dir);

//! The file's length; 0 when it cannot be had.
uint64_t FileSize(const std::string& path);

//! What the file system holding the folder dir has free for this user; 0 when unknown.
uint64_t FreeBytes(const std::string& dir);

}  // namespace bench
