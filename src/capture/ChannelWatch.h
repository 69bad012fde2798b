#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>

#include "capture/ChannelTally.h"

//! Watches the lines in the frames the collector takes, for a live view of them: each frame's
//! lines that stayed high or low (a pass the compiler turns into vector instructions), and
//! every so often one frame's edges, line by line, for how fast the busiest toggles. Up to
//! LooksPerSecond frames are looked at (every frame of a board at up to 32 MHz), the rest of a
//! faster stream left out, as are all frames while the collector is behind: the view costs
//! the capture nothing.
//!
//! Look() is the collector thread's; Tally() may be asked from any thread.
class ChannelWatch {
public:
    //! Edges are counted in one frame of each such stretch of time.
    static constexpr std::chrono::milliseconds EdgeEvery{50};
    //! Frames looked at a second at most, and at once after a pause (the collector takes
    //! them in batches).
    static constexpr double LooksPerSecond = 4000;
    static constexpr double LooksAtOnce = 256;

    void Look(const uint16_t* samples, uint32_t count);
    ChannelTally Tally() const;

private:
    mutable std::mutex mutex_;  //!< Protects tally_
    ChannelTally tally_;
    // The collector's alone.
    std::chrono::steady_clock::time_point nextEdgeCount_{};
    std::chrono::steady_clock::time_point lastLook_{};
    double looksLeft_ = LooksAtOnce;
};
