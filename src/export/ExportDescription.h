#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "export/SampleGap.h"

//! What an export writes, in the writers' own terms: the samples to take from the capture, how
//! fast they came, which channels to keep and under which names, and where time is missing.
//! The command builds it from the capture's sidecar and the command line; the writers know
//! nothing of either.
struct ExportDescription {
    std::string source;           //!< The capture file's name, for the comments in the files
    std::string startedUtc;       //!< When the run started (ISO 8601), if known
    double sampleRateHz = 0.0;    //!< 0: an external clock, one time step per sample
    uint64_t firstSample = 0;     //!< The first sample exported, by its index in the capture file
    uint64_t samples = 0;         //!< Samples exported from the file (the gaps not counted)
    uint64_t captureSamples = 0;  //!< Samples in the whole capture file
    //! The first sample's number and the capture's samples as people count them, where that
    //! differs from the samples held (a run's segments let go keep their numbers), for the
    //! comments in the files.
    std::optional<uint64_t> firstNumber;
    std::optional<uint64_t> numberedSamples;
    std::vector<int> channels;       //!< The capture's bits kept, ascending
    std::vector<std::string> names;  //!< Their names, in the same order
    std::vector<SampleGap> gaps;     //!< Missing stretches, ascending by position
    uint64_t unplacedGaps = 0;       //!< Failed frames the sidecar counts but does not place
    bool bus = false;                //!< VCD: one vector of all the channels kept, beside the wires

    //! Time steps from the first exported sample to the end of the last: samples plus gaps.
    uint64_t Ticks() const {
        uint64_t ticks = samples;
        for (const SampleGap& gap : gaps) ticks += gap.samples;
        return ticks;
    }
    //! Samples missing in the gaps, all told.
    uint64_t MissingSamples() const { return Ticks() - samples; }
    //! Whether the channels are ones a capture has, ascending, each named: what the writers
    //! build their tables from.
    bool ChannelsValid() const {
        if (channels.empty() || channels.size() > 16 || names.size() != channels.size())
            return false;
        for (size_t k = 0; k < channels.size(); ++k)
            if (channels[k] < 0 || channels[k] > 15 || (k > 0 && channels[k] <= channels[k - 1]))
                return false;
        return true;
    }
};
