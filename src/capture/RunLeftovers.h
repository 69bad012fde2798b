#pragma once

#include <memory>

#include "capture/AcquisitionThread.h"
#include "capture/AllocatorThread.h"
#include "capture/CaptureFile.h"
#include "capture/CollectorThread.h"
#include "capture/FramePool.h"

//! What a run leaves behind when one of its threads would not end: the threads and everything
//! they may still touch. Kept, never freed, for as long as a thread of it runs: freeing any of
//! it could pull memory from under the thread.
struct RunLeftovers {
    std::unique_ptr<CaptureFile> file;
    std::unique_ptr<FramePool> pool;
    std::unique_ptr<AllocatorThread> allocator;
    std::unique_ptr<CollectorThread> collector;
    std::unique_ptr<AcquisitionThread> acquisition;

    //! True while one of its threads still runs.
    bool Running() const;

    //! Keeps leftovers for as long as the process lives, or until their threads have ended.
    static void Keep(RunLeftovers leftovers);
    //! True while a thread of some earlier run that was left behind is still running; frees
    //! the leftovers whose threads have all ended.
    static bool AnyRunning();
};
