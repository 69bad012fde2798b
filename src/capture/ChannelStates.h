#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "capture/ChannelTally.h"

//! What each line did between two tallies of a run: low, high, toggling, or not known (no
//! frame was looked at meanwhile), and which line toggled most and how often.
struct ChannelStates {
    enum class State { Unknown, Low, High, Toggling };

    std::array<State, ChannelTally::Channels> states{};
    int busiest = -1;             //!< The line with the most edges; -1: none counted
    double busiestPerSample = 0;  //!< Its edges per sample

    //! The lines from earlier to now; from the start when earlier is a tally of another run.
    static ChannelStates Between(const ChannelTally& earlier, const ChannelTally& now);

    bool Known() const;
    //! One character a line, D15 first and D0 last as the bits of a sample are written:
    //! 0 low, 1 high, ~ toggling, ? not known.
    std::string Letters() const;
};
