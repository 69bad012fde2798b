#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "capture/FrameSink.h"
#include "capture/SummaryThread.h"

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
    //! The summary of the file written now (since the last take): waits for its pass to sum
    //! up every frame written; none when it was given up. The collector's, or anyone's once
    //! the collector has ended.
    std::optional<SampleSummary> TakeSummary() override;

protected:
    void GiveBack(uint16_t* frame) override;

    //! Writes one batch of the frames held; false when the file failed.
    bool WriteBatch();
    //! The stop: every frame held goes to the file.
    void WriteAll();
    //! Closes the file after the last write; once saved, the last progress says so.
    Result CloseAndReport();
    //! Before each batch: false when the file can take no more (a failure told).
    virtual bool BeforeBatch() { return true; }
    //! How many of the frames held the next batch writes.
    virtual size_t BatchFrames() const;
    //! What was written has just been made durable.
    virtual void Synced() {}

    //! Bytes written before the file written now began (a run in segments moves on to the
    //! next file); what a failed write cuts the file back to counts from there.
    uint64_t fileStart_ = 0;

private:
    //! Makes the file durable when syncMs_ has passed since the last time; false when that
    //! failed.
    bool SyncDue();

    //! The frames the summary's pass is done with go back to the pool.
    void GiveBackSummed();

    const uint32_t syncMs_;
    int64_t lastSync_ = 0;
    //! Sums up the frames written on a thread of its own; they come back from it.
    SummaryThread summary_;
    std::vector<uint16_t*> summed_;  //!< Frames back from it, given back at once
};
