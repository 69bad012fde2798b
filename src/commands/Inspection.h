#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "description/ChannelActivity.h"
#include "export/SampleGap.h"

//! What `digirec inspect` found in a capture, or in a range of it: the figures of each
//! channel and the gaps, with what is needed to put them in time.
struct Inspection {
    std::string capture;          //!< The capture file, as given
    uint64_t captureSamples = 0;  //!< Samples the capture holds
    uint64_t first = 0;           //!< The first sample looked at, by its place among those
    uint64_t count = 0;           //!< Samples looked at
    // The same as people number samples: a run's segments let go keep their numbers.
    uint64_t numbered = 0;           //!< Samples in the capture's numbering
    uint64_t numberedFirst = 0;      //!< The range's first sample's number
    uint64_t numberedCount = 0;      //!< The range's length in numbers
    std::vector<SampleGap> notKept;  //!< The segments let go, placed among the samples held
    double sampleRateHz = 0;         //!< 0: an external clock, times unknown
    std::vector<int> channels;       //!< The channels shown, ascending
    std::vector<SampleGap> gaps;     //!< In the range, positioned by the samples before each
    uint64_t unplacedGaps = 0;       //!< Failed frames the sidecar counts but does not place
    uint64_t missingBefore = 0;      //!< Samples missing in gaps before the range
    std::array<ChannelActivity::Figures, ChannelActivity::Channels> figures{};

    //! The number of sample at (counted from first).
    uint64_t Number(uint64_t at) const {
        uint64_t number = first + at;
        for (const SampleGap& gap : notKept)
            if (gap.atSample <= first + at) number += gap.samples;
        return number;
    }

    //! The time step of the range's start (before a gap that the range opens with).
    uint64_t FirstTick() const { return first + missingBefore; }
    //! Time steps in the range: its samples and its gaps.
    uint64_t Ticks() const {
        uint64_t ticks = count;
        for (const SampleGap& gap : gaps) ticks += gap.samples;
        return ticks;
    }

    //! The time step a gap of gaps starts at: where the sample before it ends, or the gap
    //! before it at the same place (segments let go, then frames that failed).
    uint64_t StartOf(const SampleGap& gap) const {
        uint64_t tick = first + missingBefore + gap.atSample;
        for (const SampleGap& before : gaps) {
            if (&before == &gap) break;
            tick += before.samples;
        }
        return tick;
    }

    //! The time step of sample at (counted from first) since the capture's start: the samples
    //! before it and those missing in the gaps before it.
    uint64_t TickOf(uint64_t at) const {
        uint64_t tick = first + missingBefore + at;
        for (const SampleGap& gap : gaps)
            if (gap.atSample <= at) tick += gap.samples;
        return tick;
    }
};
