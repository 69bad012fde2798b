#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "description/ChannelActivity.h"
#include "description/FrameNote.h"

//! What each channel did over a capture, kept small enough to lie beside it: per block of
//! samples the counts a picture needs, and coarser levels that hold every figure inspect
//! reports, each node the summary of Fanout nodes of the level below, up to a single one. A
//! range of any size is then answered from a few hundred nodes and the raw samples at its
//! edges, however large the capture.
//!
//! Positions are samples in the capture file (its gaps of failed frames are listed apart, as
//! the sidecar lists them, and a block may hold the place of one).
class SampleSummary {
public:
    static constexpr int Channels = ChannelActivity::Channels;
    static constexpr uint64_t BlockSamples = uint64_t{1} << 16;
    static constexpr uint64_t Fanout = 64;

    //! A block's counts: per channel its edges within the block and its samples high; the
    //! channels' first and last levels as bit masks (bit n: channel n).
    struct Counts {
        uint16_t firstLevels = 0;
        uint16_t lastLevels = 0;
        std::array<uint16_t, Channels> transitions{};
        std::array<uint32_t, Channels> high{};
        bool operator==(const Counts&) const = default;
    };

    //! A node of the coarser levels: every figure of ChannelActivity for its samples taken
    //! alone (positions from its first sample; edges and pulses 0 when there were none).
    struct Node {
        struct Channel {
            uint64_t transitions = 0;
            uint64_t high = 0;
            uint64_t firstEdge = 0;
            uint64_t lastEdge = 0;
            uint64_t shortestHigh = 0;
            uint64_t shortestLow = 0;
            bool operator==(const Channel&) const = default;
        };
        uint16_t firstLevels = 0;
        uint16_t lastLevels = 0;
        std::array<Channel, Channels> channels{};
        bool operator==(const Node&) const = default;
    };

    using Part = std::array<ChannelActivity::Figures, Channels>;

    uint64_t samples = 0;        //!< Samples summed up
    uint64_t checksum = 0;       //!< XXH3-64 of their bytes (the sidecar's, in hex)
    std::vector<Counts> blocks;  //!< Level 0
    //! Levels 1 and up: nodes[0] each Fanout blocks, nodes[1] each Fanout of those, ... The
    //! last level has one node.
    std::vector<std::vector<Node>> nodes;
    uint64_t failedFrames = 0;          //!< Frames whose read failed, all told
    std::vector<FrameNote> failedList;  //!< The first of them, placed as the sidecar places them
    uint32_t samplesPerFrame = 0;       //!< The samples a failed frame's gap misses

    //! Samples each block (level 0) or node (level 1 and up) of level spans.
    static uint64_t SpanOf(size_t level);
    //! Levels in all: blocks and the nodes' levels.
    size_t Levels() const { return 1 + nodes.size(); }
    //! Samples of entry index of level: its span, or what is left at the capture's end.
    uint64_t SamplesOf(size_t level, uint64_t index) const;

    static Node NodeOf(const ChannelActivity& finished);
    static Counts CountsOf(const ChannelActivity& finished);
    //! A node's figures as ChannelActivity::Absorb takes them.
    static Part PartOf(const Node& node, uint64_t samples);
    //! A block's, as far as its counts go: its edges' places and its pulses are not known
    //! (given as at its start, and none), for what counts edges and samples high alone.
    static Part PartOf(const Counts& counts, uint64_t samples);

    bool operator==(const SampleSummary&) const = default;
};
