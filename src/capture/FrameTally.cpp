/*
 * Counts what became of frames and places their notes by samplesKept_, which only Kept() advances.
 */
#include "capture/FrameTally.h"

#include "device/DeviceLibrary.h"

void FrameTally::Failed(uint32_t frame, uint32_t code) {
    ++failed_;
    if (code == DeviceLibrary::OverrunError) ++overruns_;
    // After two full frames of 8192 samples, a failure is noted at 16384.
    const FrameNote note{frame, code, samplesKept_, 0};
    if (failedFrames_.size() < NotesKept) failedFrames_.push_back(note);
    if (feed_ != nullptr) feed_->Failed(note);
    if (gaps_ != nullptr) gaps_->Note(samplesKept_);
}

void FrameTally::Delivered(bool oddBytes) {
    ++delivered_;
    if (oddBytes) ++odd_;
}

void FrameTally::Kept(uint32_t frame, uint32_t samples) {
    if (samples < framePoints_) {
        ++short_;
        const FrameNote note{frame, 0, samplesKept_, samples};
        if (shortFrames_.size() < NotesKept) shortFrames_.push_back(note);
        if (feed_ != nullptr) feed_->Short(note);
    }
    // Advanced after the note, so a short frame's atSample is its own start.
    samplesKept_ += samples;
}
