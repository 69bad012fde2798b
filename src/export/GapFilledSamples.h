#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "export/CaptureReader.h"
#include "export/ChannelPacker.h"
#include "export/ExportDescription.h"

//! An export's samples for a format that has no way to say "unknown": one value per time step,
//! the kept channels packed from bit 0 up (ChannelPacker), with the gaps filled in. Across a gap
//! the channels hold the last sample before it (0 before the first sample), and the bit after
//! the channels, present only when the export has gaps, is 1 there and 0 everywhere else, so
//! that a viewer shows where samples are missing and a decoder sees no edges that never were.
class GapFilledSamples {
public:
    GapFilledSamples(const ExportDescription& description, CaptureReader& capture);

    //! Bits in a value: the channels, and the gap bit when there are gaps.
    size_t Bits() const { return bits_; }
    //! Time steps in all: samples and gaps.
    uint64_t Ticks() const { return ticks_; }

    //! Moves to time step tick (at most Ticks()). Empty, or why it cannot.
    std::string Seek(uint64_t tick);
    //! The next values, as many as fit and remain. Returns how many; 0 at the end or after a
    //! failure (the capture's Problem() says which).
    size_t Read(std::span<uint32_t> values);

private:
    const ExportDescription& description_;
    CaptureReader& capture_;
    ChannelPacker pack_;
    size_t bits_ = 0;
    uint32_t gapBit_ = 0;
    uint64_t ticks_ = 0;
    uint64_t done_ = 0;     //!< Samples of the file passed
    size_t gap_ = 0;        //!< The next gap, or the one being filled
    uint64_t gapLeft_ = 0;  //!< Time steps of the gap still to fill
    uint32_t held_ = 0;     //!< The last sample's value, packed
    std::vector<uint16_t> block_;
};
