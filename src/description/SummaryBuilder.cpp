/*
 * Condenses a stream of samples into levels of ever coarser records. Update fills blocks, each
 * full block feeds the level-1 node, and Finish closes what is part full and builds the higher
 * levels. The open block and node, with their counts, carry over between calls, so a block may
 * arrive in pieces.
 */
#include "description/SummaryBuilder.h"

#include <algorithm>

void SummaryBuilder::Reset() {
    summary_ = {};
    block_ = ChannelActivity();
    node_ = ChannelActivity();
    inBlock_ = 0;
    inNode_ = 0;
}

void SummaryBuilder::Update(const uint16_t* samples, size_t count) {
    while (count > 0) {
        // Stops at the block's end: with 60,000 samples in a block of 65,536, a call with 10,000
        // takes 5,536, ends the block, then takes 4,464.
        const auto take =
            static_cast<size_t>(std::min<uint64_t>(count, SampleSummary::BlockSamples - inBlock_));
        block_.Feed({samples, take});
        inBlock_ += take;
        summary_.samples += take;
        samples += take;
        count -= take;
        if (inBlock_ == SampleSummary::BlockSamples) EndBlock();
    }
}

void SummaryBuilder::EndBlock() {
    block_.Finish();
    summary_.blocks.push_back(SampleSummary::CountsOf(block_));
    SampleSummary::Part part;
    for (int c = 0; c < SampleSummary::Channels; ++c) part[c] = block_.Of(c);
    node_.Absorb(part);
    block_ = ChannelActivity();
    inBlock_ = 0;
    if (++inNode_ == SampleSummary::Fanout) EndNode();
}

void SummaryBuilder::EndNode() {
    node_.Finish();
    if (summary_.nodes.empty()) summary_.nodes.emplace_back();
    summary_.nodes[0].push_back(SampleSummary::NodeOf(node_));
    node_ = ChannelActivity();
    inNode_ = 0;
}

SampleSummary SummaryBuilder::Finish() {
    // The block goes first, because ending it adds to the node that the next line closes.
    if (inBlock_ > 0) EndBlock();
    if (inNode_ > 0) EndNode();
    // The levels above the first, each from the one below, until one node holds it all.
    while (!summary_.nodes.empty() && summary_.nodes.back().size() > 1) {
        const size_t below = summary_.nodes.size();  // the level of summary_.nodes.back()
        const std::vector<SampleSummary::Node>& children = summary_.nodes.back();
        std::vector<SampleSummary::Node> level;
        // With a fanout of 64, 130 nodes become 3, of 64, 64 and 2 children, and those become 1.
        for (size_t first = 0; first < children.size(); first += SampleSummary::Fanout) {
            ChannelActivity node;
            const size_t end = std::min<size_t>(children.size(), first + SampleSummary::Fanout);
            for (size_t k = first; k < end; ++k) {
                node.Absorb(SampleSummary::PartOf(children[k], summary_.SamplesOf(below, k)));
            }
            node.Finish();
            level.push_back(SampleSummary::NodeOf(node));
        }
        // This may move the levels in memory, so children must not be used after it.
        summary_.nodes.push_back(std::move(level));
    }
    SampleSummary summary = std::move(summary_);
    Reset();
    return summary;
}
