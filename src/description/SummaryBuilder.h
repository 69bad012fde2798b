#pragma once

#include <cstddef>
#include <cstdint>

#include "description/ChannelActivity.h"
#include "description/SampleSummary.h"

//! Makes a capture's SampleSummary from its samples as they go by, in order, as the checksum
//! is taken: each block is gone through once, while it is still in the processor's cache, and
//! the coarser levels are made from what the blocks found. What it holds grows by about a
//! thousandth of the samples' bytes.
class SummaryBuilder {
public:
    SummaryBuilder() = default;

    //! Starts over, as for an empty capture.
    void Reset();
    //! Takes the next count samples.
    void Update(const uint16_t* samples, size_t count);
    //! The summary of every sample taken, its last block and the coarser levels completed (the
    //! checksum and the gaps are the caller's to fill in); the builder starts over.
    SampleSummary Finish();

    //! Samples taken so far.
    uint64_t Samples() const { return summary_.samples; }

private:
    void EndBlock();
    void EndNode();

    SampleSummary summary_;
    ChannelActivity block_;  //!< The block being taken
    uint64_t inBlock_ = 0;   //!< Its samples so far
    ChannelActivity node_;   //!< The level-1 node being made, from its blocks
    uint64_t inNode_ = 0;    //!< Its blocks so far
};
