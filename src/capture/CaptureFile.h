#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "description/SeekableZstdWriter.h"
#include "platform/File.h"

//! A run's capture file. It is opened when the run starts, so that a path that cannot be
//! written is found out before anything is captured, and held for the whole run under an
//! exclusive lock, so that two digirec runs can never write into the same file. Opening
//! neither truncates nor replaces it: an earlier capture survives until this run saves, which
//! empties the file (Rewrite) and writes it through the same handle.
//!
//! A file that the open created and that was never rewritten is removed again on Close, so a
//! run that saves nothing (abandoned, never started) leaves no empty file behind.
//!
//! A compressed capture (Compress()) is written in zstd's seekable format: Write() takes the
//! raw samples, which are compressed a mebibyte at a time on the writer's thread, and Finish()
//! (or Close()) ends the file with its last frame and seek table.
//!
//! Every operation returns 0 or an error code: the operating system's, InUse, or
//! SeekableZstdWriter::CompressionFailed.
class CaptureFile {
public:
    //! The file is locked by another digirec run.
    static constexpr uint32_t InUse = platform::File::Locked;

    using Piece = platform::File::Piece;

    CaptureFile() = default;
    ~CaptureFile();
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;

    //! What a compressed file came to once finished: its length and checksum.
    struct Compressed {
        uint64_t bytes = 0;
        std::string checksum;  //!< XXH3-64 of the compressed file's bytes, as hex
    };

    //! Writes the file compressed from the next Rewrite() on. Call before Create().
    void Compress() { compress_ = true; }
    bool Compressing() const { return compress_; }
    //! Opens path for reading and writing, creating it if missing, and locks it.
    uint32_t Open(const std::string& path);
    //! Open(path), then Rewrite(): a file written from its start, whatever it held.
    uint32_t Create(const std::string& path);
    //! Empties the file; writing starts at its beginning.
    uint32_t Rewrite();
    //! Cuts the file back to length bytes (what is known to be whole in it); writing goes on
    //! from there. A compressed file keeps its whole zstd frames and, of the samples after
    //! them up to length (in raw bytes), what Finish() is still to write.
    uint32_t CutTo(uint64_t length);
    //! A compressed file: writes the last frame and the seek table (once). Nothing for a raw
    //! one.
    uint32_t Finish();
    //! A compressed file's figures once Finish() has written them (also after Close()).
    const Compressed& CompressedFigures() const { return compressed_; }
    //! Makes what was written durable (on the disk, not only in the system's cache).
    uint32_t Sync();
    //! Writes all the pieces, in order, with as few system calls as it can; a short write is
    //! continued, and a write that makes no progress fails (with the system's "disk full" code
    //! when the system gave no reason).
    uint32_t Write(std::span<const Piece> pieces);
    //! Closes (and unlocks) it, and reports what a deferred write error may surface only now.
    //! A file that Open created and that was never rewritten is removed first; a compressed
    //! one is finished first.
    uint32_t Close();

    bool IsOpen() const;
    //! What the last Open failed with; 0 when it succeeded or none was tried.
    uint32_t OpenError() const { return openError_; }

    //! The text for an error code of these operations, for messages that say why.
    static std::string ErrorText(uint32_t code);

    //! How many pieces one Write() passes to a single system call at most.
    static size_t PiecesPerCall();

private:
    platform::File file_;
    uint32_t openError_ = 0;
    bool rewritten_ = false;  //!< Rewrite ran: the file is this run's capture now
    bool compress_ = false;
    std::unique_ptr<SeekableZstdWriter> zstd_;  //!< While a compressed file is written
    Compressed compressed_;
};
