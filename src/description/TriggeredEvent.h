#pragma once

#include <cstdint>

//! Where a segment's event lies in what the board sent, for a run that writes each triggered
//! event as a segment of its own (--rearm): what its index says of it beyond a segment's
//! place among the samples kept. The samples between two events were looked through for the
//! trigger and not kept: the run did not want them, so they are neither a loss nor a gap.
struct TriggeredEvent {
    uint64_t triggerSample = 0;      //!< The trigger's sample in the segment's file, from 0
    uint64_t streamFirstSample = 0;  //!< The segment's first sample among those the board sent
    //! Samples the board sent after the event before (before the first: from the start) and
    //! before this one's first: looked through, not kept.
    uint64_t samplesNotKeptBefore = 0;
};
