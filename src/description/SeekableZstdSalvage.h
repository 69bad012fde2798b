#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "description/SeekableZstdFormat.h"
#include "description/Xxh3Checksum.h"

//! A file in zstd's seekable format whose writer died before its end (a compressed segment
//! open when the program was killed): it holds whole zstd frames, perhaps a last one cut
//! short, and no seek table. Scan() reads its frames from the start, each decompressed and so
//! checked against its own content checksum, up to the first that is not whole or does not
//! check out; Mend() cuts the file back to those whole frames and writes their seek table
//! after them, so that every reader opens it as a complete file.
//!
//! Nothing of a frame is kept unless all of it checks out: a frame cut short has no checksum to
//! prove its samples, and a reader finds no sample after a gap in a file's content.
class SeekableZstdSalvage {
public:
    //! Reads the file at path through. Empty, or why it cannot be read at all.
    std::string Scan(const std::string& path);

    //! The whole frames found, in order.
    const std::vector<SeekableZstdFormat::Entry>& Frames() const { return frames_; }
    //! Bytes of content in the whole frames.
    uint64_t ContentBytes() const { return contentBytes_; }
    //! The XXH3-64 checksum of that content, as hex.
    std::string ContentChecksum() const { return content_.Hex(); }
    //! The file's length as found, and the bytes its whole frames take from its start.
    uint64_t FoundBytes() const { return foundBytes_; }
    uint64_t KeptBytes() const { return keptBytes_; }
    //! What follows the whole frames, in words (a frame cut short, a seek table half written,
    //! ...); empty when nothing does or only their own seek table, whole.
    const std::string& Cut() const { return cut_; }
    //! The content the frame cut short would have held, by its header; 0 when unknown.
    uint64_t CutContentBytes() const { return cutContentBytes_; }
    //! The file already ends in the seek table of its whole frames: Mend() has nothing to do.
    bool Complete() const { return complete_; }

    //! Cuts the file back to its whole frames and writes their seek table, made durable; the
    //! file is locked meanwhile, so a run still writing it makes this fail. Empty, or why not.
    std::string Mend();
    //! After Mend(): the file's length and its XXH3-64 checksum, as hex.
    uint64_t FileBytes() const { return fileBytes_; }
    std::string FileChecksum() const { return file_.Hex(); }

private:
    //! Takes the frame at the start of bytes (all that is left of the file, or as much as a
    //! frame can take); false at the first that is not whole or does not check out, with cut_
    //! saying why.
    bool TakeFrame(const std::vector<uint8_t>& bytes, bool toTheEnd);
    void TakeRest(const std::vector<uint8_t>& bytes);

    std::string path_;
    std::vector<SeekableZstdFormat::Entry> frames_;
    std::vector<uint8_t> decompressed_;
    Xxh3Checksum content_;
    Xxh3Checksum file_;
    uint64_t contentBytes_ = 0;
    uint64_t foundBytes_ = 0;
    uint64_t keptBytes_ = 0;
    uint64_t cutContentBytes_ = 0;
    uint64_t fileBytes_ = 0;
    std::string cut_;
    bool complete_ = false;
};
