#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "capture/AcquisitionThread.h"
#include "platform/DiskSpace.h"

//! How long the start and stop sequences wait for a worker thread before they report it and
//! go on without it, so that a thread that hangs (a device call that never returns, a disk
//! that stalls) can never hang the window. Generous: on a working machine none is reached.
struct RunLimits {
    //! Start: the allocator making its first buffers.
    uint32_t buffersMs = 10'000;
    //! Stop: the collector writing the capture file, counted from its last sign of progress,
    //! so that a long file on a slow disk is never cut short.
    uint32_t saveStallMs = 60'000;
    //! Stop: each thread's end once it has been told to stop.
    uint32_t threadEndMs = 10'000;
    //! Frames after which the acquisition thread stops by itself.
    uint32_t frameLimit = FrameLimit;
    //! Frame buffers a run may make before it counts as out of memory.
    size_t maxBuffers = SIZE_MAX;
    //! A run in segments asks the disk's space through this (path, space; 0 or an error code);
    //! empty: the system (platform::QueryDiskSpace). Tests give a disk that fills on cue.
    std::function<uint32_t(const std::string&, platform::DiskSpace&)> diskSpace;
};
