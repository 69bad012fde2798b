#pragma once

#include <array>
#include <cstdint>

//! What the 16 input lines did in the frames a run has looked at so far, counted from its
//! start: a reader keeps the tally it saw last and compares (ChannelStates), so that any
//! number of readers each see the lines since their own last look.
struct ChannelTally {
    static constexpr int Channels = 16;

    uint64_t frames = 0;                          //!< Frames looked at
    std::array<uint64_t, Channels> framesHigh{};  //!< Of them, those in which the line stayed high
    std::array<uint64_t, Channels> framesLow{};   //!< ... and stayed low
    //! Edges counted in the frames sampled for them, and the samples those frames hold.
    std::array<uint64_t, Channels> edges{};
    uint64_t edgeSamples = 0;
};
