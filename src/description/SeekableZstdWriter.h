#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "description/SeekableZstdFormat.h"
#include "description/Xxh3Checksum.h"

//! Bytes written in zstd's seekable format: independent zstd frames of FrameBytes each (the
//! last shorter), so that the standard `zstd -d` gives back exactly the bytes written, then a
//! seek table in a skippable frame that lists each frame's compressed and decompressed size, so
//! that a reader finds any range without decompressing what comes before it.
//!
//! The bytes are gathered until a frame is full and compressed on the caller's thread (for a
//! capture: the collector's, never the acquisition thread). Each frame carries zstd's own
//! checksum of its content, which `zstd -d` checks.
//!
//! Every operation returns 0 or an error code: the output's, or CompressionFailed.
class SeekableZstdWriter {
public:
    //! Bytes of content per zstd frame: a mebibyte (512 Ki samples).
    static constexpr size_t FrameBytes = size_t{1} << 20;
    //! zstd failed to compress (it had no memory for its work).
    static constexpr uint32_t CompressionFailed = 0x5A570001;
    //! Whether this build can compress at all (the Windows build has no zstd library).
    static bool Available();

    //! Takes compressed bytes to the file; returns 0 or an error code.
    using Output = std::function<uint32_t(const void* data, size_t bytes)>;

    //! level: zstd's compression level; the fastest of its regular levels by default.
    explicit SeekableZstdWriter(Output output, int level = 1);
    ~SeekableZstdWriter();
    SeekableZstdWriter(const SeekableZstdWriter&) = delete;
    SeekableZstdWriter& operator=(const SeekableZstdWriter&) = delete;

    //! Takes bytes of content; compresses and writes each frame as it fills.
    uint32_t Write(const void* data, size_t bytes);
    //! Writes the last frame and the seek table; nothing is taken after it.
    uint32_t Finish();
    //! After a failed write: the content is cut back to its first contentBytes bytes (at
    //! least ContentWritten()), and the file is to be cut back to FileBytes(), its whole
    //! frames; what is kept of the frame being gathered goes out with Finish(). False when
    //! contentBytes lies within frames written already.
    bool CutTo(uint64_t contentBytes);

    //! Bytes of content taken so far.
    uint64_t ContentBytes() const { return contentBytes_; }
    //! Bytes of content in whole frames written so far.
    uint64_t ContentWritten() const { return contentWritten_; }
    //! Bytes of the file written so far (frames, and the seek table once finished).
    uint64_t FileBytes() const { return fileBytes_; }
    //! The checksum of the file's bytes written so far.
    const Xxh3Checksum& FileChecksum() const { return fileChecksum_; }
    //! zstd frames written so far.
    size_t Frames() const { return table_.size(); }

private:
    using Entry = SeekableZstdFormat::Entry;
    struct Context;

    //! Compresses what is gathered into one frame and writes it.
    uint32_t WriteFrame();
    uint32_t Emit(const void* data, size_t bytes);

    Output output_;
    int level_;
    std::unique_ptr<Context> context_;
    std::vector<uint8_t> gathered_;
    std::vector<uint8_t> compressed_;
    std::vector<Entry> table_;
    uint64_t contentBytes_ = 0;
    uint64_t contentWritten_ = 0;
    uint64_t fileBytes_ = 0;
    Xxh3Checksum fileChecksum_;
    bool finished_ = false;
};
