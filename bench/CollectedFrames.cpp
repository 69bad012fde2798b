/*
 * Builds a full, ordered set of counter frames; the counter runs on from frame to frame, since
 * frame k starts at sample k * FramePoints.
 */
#include "CollectedFrames.h"

#include "CounterPattern.h"

namespace bench {

CollectedFrames::CollectedFrames(size_t frames) {
    list_.reserve(frames);
    for (size_t k = 0; k < frames; ++k) {
        uint16_t* samples = pool_.Make();
        FillCounter(samples, uint64_t{k} * FramePoints, FramePoints);
        FrameBuffer::SampleCount(samples) = FramePoints;
        list_.push_back(samples);
    }
}

CollectedFrames::~CollectedFrames() {
    for (uint16_t* samples : list_) pool_.Release(samples);
}

}  // namespace bench
