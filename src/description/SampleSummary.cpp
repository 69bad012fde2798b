/*
 * Works out how many samples a node covers at each level and converts per-channel figures between
 * the full ChannelActivity form and two compact ones. NodeOf and CountsOf pack, with channel c's
 * levels in bit c of a mask; the PartOf overloads unpack, and take the sample count from the
 * caller.
 */
#include "description/SampleSummary.h"

#include <algorithm>

uint64_t SampleSummary::SpanOf(size_t level) {
    // Level 0 is one block and each level up is Fanout times wider, so level 2 spans BlockSamples
    // * Fanout * Fanout.
    uint64_t span = BlockSamples;
    for (size_t k = 0; k < level; ++k) span *= Fanout;
    return span;
}

uint64_t SampleSummary::SamplesOf(size_t level, uint64_t index) const {
    const uint64_t span = SpanOf(level);
    const uint64_t start = index * span;
    // The last node may be partly filled: with 2 * span + 10 samples, index 2 holds 10 and index 3
    // none. Testing start first keeps the unsigned subtraction from wrapping.
    return start >= samples ? 0 : std::min(span, samples - start);
}

SampleSummary::Node SampleSummary::NodeOf(const ChannelActivity& finished) {
    Node node;
    for (int c = 0; c < Channels; ++c) {
        const ChannelActivity::Figures& figures = finished.Of(c);
        node.firstLevels |= static_cast<uint16_t>((figures.firstLevel ? 1u : 0u) << c);
        node.lastLevels |= static_cast<uint16_t>((figures.lastLevel ? 1u : 0u) << c);
        // A channel without edges stores 0 for both positions; PartOf goes by transitions to leave
        // them unset again.
        node.channels[c] = {figures.transitions,           figures.high,
                            figures.firstEdge.value_or(0), figures.lastEdge.value_or(0),
                            figures.shortestHigh,          figures.shortestLow};
    }
    return node;
}

SampleSummary::Counts SampleSummary::CountsOf(const ChannelActivity& finished) {
    Counts counts;
    for (int c = 0; c < Channels; ++c) {
        const ChannelActivity::Figures& figures = finished.Of(c);
        counts.firstLevels |= static_cast<uint16_t>((figures.firstLevel ? 1u : 0u) << c);
        counts.lastLevels |= static_cast<uint16_t>((figures.lastLevel ? 1u : 0u) << c);
        // A block of BlockSamples has at most BlockSamples - 1 edges.
        counts.transitions[c] = static_cast<uint16_t>(figures.transitions);
        counts.high[c] = static_cast<uint32_t>(figures.high);
    }
    return counts;
}

SampleSummary::Part SampleSummary::PartOf(const Node& node, uint64_t samples) {
    Part part;
    for (int c = 0; c < Channels; ++c) {
        const Node::Channel& channel = node.channels[c];
        ChannelActivity::Figures& figures = part[c];
        figures.samples = samples;
        figures.high = channel.high;
        figures.transitions = channel.transitions;
        figures.shortestHigh = channel.shortestHigh;
        figures.shortestLow = channel.shortestLow;
        if (channel.transitions > 0) {
            figures.firstEdge = channel.firstEdge;
            figures.lastEdge = channel.lastEdge;
        }
        figures.firstLevel = (node.firstLevels >> c & 1u) != 0;
        figures.lastLevel = (node.lastLevels >> c & 1u) != 0;
    }
    return part;
}

SampleSummary::Part SampleSummary::PartOf(const Counts& counts, uint64_t samples) {
    Part part;
    for (int c = 0; c < Channels; ++c) {
        ChannelActivity::Figures& figures = part[c];
        figures.samples = samples;
        figures.high = counts.high[c];
        figures.transitions = counts.transitions[c];
        // Counts carries no edge positions, so 0 only marks that edges exist and must not be read
        // as a place. The shortest pulses keep their defaults.
        if (figures.transitions > 0) figures.firstEdge = figures.lastEdge = 0;
        figures.firstLevel = (counts.firstLevels >> c & 1u) != 0;
        figures.lastLevel = (counts.lastLevels >> c & 1u) != 0;
    }
    return part;
}
