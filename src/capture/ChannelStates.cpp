/*
 * Subtracts two running tallies to tell what each line did in the frames between them. Nothing is
 * remembered here: the caller supplies both tallies, Between() fills in the states and the busiest
 * line, and Known() and Letters() only read that result.
 */
#include "capture/ChannelStates.h"

#include <algorithm>

ChannelStates ChannelStates::Between(const ChannelTally& earlier, const ChannelTally& now) {
    // A tally of an earlier run: this one is counted from its start.
    const ChannelTally before = earlier.frames <= now.frames ? earlier : ChannelTally{};
    ChannelStates result;
    const uint64_t frames = now.frames - before.frames;
    const uint64_t edgeSamples = now.edgeSamples - before.edgeSamples;
    uint64_t most = 0;
    for (int line = 0; line < ChannelTally::Channels; ++line) {
        const auto at = static_cast<size_t>(line);
        // Without new frames the line stays Unknown; the test below would otherwise find 0 == 0
        // and call it High.
        if (frames == 0) continue;
        const uint64_t high = now.framesHigh[at] - before.framesHigh[at];
        const uint64_t low = now.framesLow[at] - before.framesLow[at];
        // Of 10 frames, 10 high gives High; 6 high and 4 low gives Toggling, even if no single
        // frame held an edge.
        result.states[at] = high == frames  ? State::High
                            : low == frames ? State::Low
                                            : State::Toggling;
        const uint64_t edges = now.edges[at] - before.edges[at];
        // Edges are sampled more rarely than frames, so edgeSamples may be 0 here and must not
        // divide. On a tie the lower line stays.
        if (edgeSamples > 0 && edges > most) {
            most = edges;
            result.busiest = line;
            result.busiestPerSample = static_cast<double>(edges) / static_cast<double>(edgeSamples);
        }
    }
    return result;
}

bool ChannelStates::Known() const {
    return std::any_of(states.begin(), states.end(),
                       [](State state) { return state != State::Unknown; });
}

std::string ChannelStates::Letters() const {
    std::string letters;
    for (int line = ChannelTally::Channels - 1; line >= 0; --line) {
        switch (states[static_cast<size_t>(line)]) {
            case State::Unknown:
                letters += '?';
                break;
            case State::Low:
                letters += '0';
                break;
            case State::High:
                letters += '1';
                break;
            case State::Toggling:
                letters += '~';
                break;
        }
    }
    return letters;
}
