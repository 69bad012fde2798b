#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "capture/FramePool.h"

namespace bench {

//! The frames of a capture as the collector holds them when it saves: FramePool buffers,
//! each full and filled with its part of the board's counter, listed in order. The buffers
//! go back to the pool when the object goes.
class CollectedFrames {
public:
    explicit CollectedFrames(size_t frames);
    ~CollectedFrames();
    CollectedFrames(const CollectedFrames&) = delete;
    CollectedFrames& operator=(const CollectedFrames&) = delete;

    const std::vector<uint16_t*>& List() const { return list_; }
    uint64_t Bytes() const { return uint64_t{list_.size()} * 2 * FramePoints; }

private:
    FramePool pool_;
    std::vector<uint16_t*> list_;
};

}  // namespace bench
