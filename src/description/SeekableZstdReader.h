#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/InputFile.h"

//! A file in zstd's seekable format read by the offsets of its content: the seek table at its
//! end says which zstd frame holds which bytes, so a read decompresses only the frames that
//! hold its range. The frame decompressed last is kept, since reads mostly go on where the
//! last one ended.
//!
//! Failures come back as text that names the file and says what is wrong with it.
class SeekableZstdReader {
public:
    SeekableZstdReader();
    ~SeekableZstdReader();
    SeekableZstdReader(const SeekableZstdReader&) = delete;
    SeekableZstdReader& operator=(const SeekableZstdReader&) = delete;

    //! Opens path and reads its seek table. Empty, or why it cannot be read. openError
    //! receives the system's code when the file itself could not be opened.
    std::string Open(const std::string& path, uint32_t* openError = nullptr);
    bool IsOpen() const { return file_.IsOpen(); }
    void Close();

    //! Bytes of content (what `zstd -d` gives back).
    uint64_t ContentBytes() const { return starts_.empty() ? 0 : starts_.back(); }
    //! The compressed file's length.
    uint64_t FileBytes() const { return file_.Size(); }
    size_t Frames() const { return starts_.empty() ? 0 : starts_.size() - 1; }

    //! Copies bytes of content from offset into out (the range within ContentBytes()). Empty,
    //! or why not.
    std::string Read(uint64_t offset, void* out, size_t bytes);

private:
    struct Context;

    std::string ReadTable();
    //! Makes frame k the one in cached_. Empty, or why not.
    std::string Decompress(size_t k);
    std::string Broken(const std::string& why) const;

    std::string path_;
    platform::InputFile file_;
    std::unique_ptr<Context> context_;
    std::vector<uint64_t>
        offsets_;                   //!< Where each frame starts in the file, the table's start last
    std::vector<uint64_t> starts_;  //!< Where each frame's content starts, the end last
    std::vector<uint8_t> compressed_;
    std::vector<uint8_t> cached_;
    size_t cachedFrame_ = SIZE_MAX;
};
