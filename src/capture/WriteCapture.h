#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "capture/CaptureFile.h"
#include "description/Xxh3Checksum.h"
#include "platform/MessagePort.h"

//! Frames per write: about a mebibyte per system call.
size_t FramesPerWrite();

//! Writes the frames (each its SampleCount samples, back to back) with as few system calls as
//! it can; checksum, when given, then learns the samples written. Returns 0 or the operating
//! system's error code.
uint32_t WriteFrames(std::span<uint16_t* const> frames, CaptureFile& file, Xxh3Checksum* checksum);

//! Writes entries 0 to high of list (high -1: none) to file: each frame's SampleCount samples,
//! back to back, nothing else. Posts UM_SAVEPROGRESS (frames written so far, all frames) before
//! each frame and (all, all) after the last. Frames go out in batches of about a mebibyte per
//! system call, the progress of a batch's frames posted just before it.
//!
//! After each batch, written(first, end) learns that entries first to end - 1 are in the file
//! (the collector gives their memory back there and then).
//!
//! When checksum is given, every byte written goes into it as well, batch by batch right after
//! the batch is written, while it is still in the processor's cache.
//!
//! Returns 0, or the operating system's error code of the write that failed; nothing further
//! is written or posted after a failure.
uint32_t WriteCapture(const std::vector<uint16_t*>& list, int64_t high, CaptureFile& file,
                      platform::MessagePort& window,
                      const std::function<void(size_t first, size_t end)>& written = {},
                      Xxh3Checksum* checksum = nullptr);
