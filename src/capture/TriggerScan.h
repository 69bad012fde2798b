#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "capture/TriggerCondition.h"

//! Looks for a TriggerCondition in the samples of a run as they come, frame after frame, and
//! finds the exact sample where it is met. Edges and pulses are followed across frames; a gap
//! (failed frames) breaks them, as it breaks the samples.
//!
//! The work goes by vectors and words, never sample by sample: a pattern is compared 16
//! samples to an instruction where the processor can, and an edge or a pulse is looked for in
//! one channel's bits of 64 samples at a time, taken out with vector instructions.
class TriggerScan {
public:
    explicit TriggerScan(const TriggerCondition& condition);

    //! Looks through samples, which follow those given before, for the condition. Returns the
    //! index (in samples) of the sample where it is met, having taken the samples up to and
    //! including it; the next call goes on after it. Empty when it is not met in samples.
    std::optional<size_t> Find(std::span<const uint16_t> samples);
    //! The next samples do not follow the last ones: no edge or pulse is seen across.
    void Break();

private:
    std::optional<size_t> FindPattern(std::span<const uint16_t> samples);
    std::optional<size_t> FindEdge(std::span<const uint16_t> samples);
    //! In 64 samples' bits of the channel (count of them valid; the first is sample first of
    //! all taken), the first edge the condition looks for, as a bit position; 64 for none.
    //! Follows a pulse up to there.
    unsigned EdgeIn(uint64_t bits, unsigned count, uint64_t first);

    TriggerCondition condition_;
    std::optional<bool> level_;       //!< The channel's level at the last sample; none after a gap
    std::optional<uint64_t> riseAt_;  //!< Pulses: where the high pulse in progress began
    uint64_t seen_ = 0;               //!< Samples taken so far
};
