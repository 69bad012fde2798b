#include "capture/FrameTally.h"

#include "device/DeviceLibrary.h"

void FrameTally::Failed(uint32_t frame, uint32_t code) {
    ++failed_;
    if (code == DeviceLibrary::OverrunError) ++overruns_;
    if (failedFrames_.size() < NotesKept) failedFrames_.push_back({frame, code, samplesKept_, 0});
}

void FrameTally::Delivered(bool oddBytes) {
    ++delivered_;
    if (oddBytes) ++odd_;
}

void FrameTally::Kept(uint32_t frame, uint32_t samples) {
    if (samples < framePoints_) {
        ++short_;
        if (shortFrames_.size() < NotesKept) {
            shortFrames_.push_back({frame, 0, samplesKept_, samples});
        }
    }
    samplesKept_ += samples;
}
