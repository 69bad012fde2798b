#pragma once

#include <cstddef>
#include <cstdint>

#include "capture/FrameSink.h"

//! Frames written to the capture file as they arrive, about a mebibyte per write, and their
//! buffers back to the pool to be filled again, so that a run of any length needs no more
//! memory than its first seconds. The file must have been emptied at the run's start.
class StreamedFrames : public FrameSink {
public:
    //! Frames that may wait unwritten (32 MiB, two seconds at 8 MHz). At the bound the
    //! collector takes no more until some are written: the acquisition thread then waits for
    //! room, which a source without a clock of its own simply follows, while a board with a
    //! clock soon loses samples to its full FIFO (see Backlogged()).
    static constexpr size_t PendingBound = 2048;

    //! syncMs > 0 makes what was written durable at that interval.
    StreamedFrames(FramePool& pool, CaptureFile& file, platform::MessagePort& window,
                   uint32_t syncMs);
    ~StreamedFrames() override;

    bool Full(uint32_t queued, bool stopping) override;
    bool WriteDue(bool restRanOut) override;
    Result Finish() override;

protected:
    void GiveBack(uint16_t* frame) override;

private:
    //! Writes one batch of the frames held; false when the file failed.
    bool WriteBatch();
    //! Makes the file durable when syncMs_ has passed since the last time; false when that
    //! failed.
    bool SyncDue();

    const uint32_t syncMs_;
    int64_t lastSync_ = 0;
};
