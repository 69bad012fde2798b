#pragma once

#include <cstdint>
#include <string>

namespace bench {

//! Child: the streamed run's bound. One thread fills the counter into 16 KiB frames taken in
//! turn from a small set of buffers (one write's worth, so that each frame is still in the
//! processor's cache when it is written) and writes bytes of it to a new file at path in 1 MiB
//! writev() calls of one piece per frame, timed from open to close; then the file is removed.
//! Prints seconds.
int FrameWriteChild(const std::string& path, uint64_t bytes);

//! Writes bytes to a scratch file in the folder dir and removes it, then lets the file system
//! settle. The memory the page cache has just given back is what the next writer gets: this
//! virtual machine hands memory that stays free for a couple of seconds back to its host, and
//! taking it again costs about 2 ns a byte, several times what the writes themselves cost.
//! Measurements made right after this meet the page cache as a long run does.
void WarmPageCache(const std::string& dir, uint64_t bytes);

}  // namespace bench
