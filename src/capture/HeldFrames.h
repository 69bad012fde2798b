#pragma once

#include <cstddef>

#include "capture/FrameSink.h"

//! Entries reserved for the collected frames at the start of a run; the list grows beyond it.
inline constexpr size_t CollectCapacity = 524288;

//! Frames held in memory until the stop, which writes them all to the capture file (opened,
//! or refused, at the run's start), releasing each frame's memory once it is written.
class HeldFrames : public FrameSink {
public:
    HeldFrames(FramePool& pool, CaptureFile& file, platform::MessagePort& window,
               size_t capacity = CollectCapacity);
    ~HeldFrames() override;

    void Prepare() override;
    Result Finish() override;

protected:
    void GiveBack(uint16_t* frame) override;

private:
    const size_t capacity_;
};
