#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "description/RunRecord.h"
#include "description/SeekableZstdWriter.h"
#include "description/Xxh3Checksum.h"
#include "platform/File.h"

//! A capture file made by `digirec compress` or `decompress`: written under a temporary name
//! (PATH.part), raw or compressed, then read back from the disk and checked against the samples
//! written, before Keep() gives it its own name. Removed unless kept, so that a conversion
//! that fails leaves nothing half written.
//!
//! Failures come back as text that names the file and says why.
class ConvertedFile {
public:
    //! What a compressed capture's name ends with: its raw capture's name and this.
    static constexpr const char* CompressedSuffix = ".zst";

    ConvertedFile(std::string path, bool compressed);
    ~ConvertedFile();
    ConvertedFile(const ConvertedFile&) = delete;
    ConvertedFile& operator=(const ConvertedFile&) = delete;

    //! Empty, or why it cannot be made.
    std::string Open();
    //! Takes samples' bytes (compressed on the way where it is compressed); their checksum is
    //! taken as they go by.
    std::string Write(const void* data, size_t bytes);
    //! Ends it (a compressed file's last frame and seek table), makes it durable, closes it and
    //! reads it back: its samples must be those written. Empty, or why not.
    std::string Finish();
    //! Gives it its own name. Empty, or why not.
    std::string Keep();

    //! Carries the summary of source (a capture file) to this one, which holds the same
    //! samples: a summary describes the samples, not the file that holds them. Empty when
    //! carried or when source has none; else why it was left aside, in words.
    std::string CarrySummary(const std::string& source) const;
    //! Removes the summary CarrySummary() wrote.
    void DropSummary() const;

    const std::string& Path() const { return path_; }
    //! The samples' checksum (XXH3-64, hex) and bytes written.
    std::string Checksum() const { return checksum_.Hex(); }
    uint64_t Bytes() const { return bytes_; }
    //! A compressed file's own figures, once finished.
    const std::optional<RunRecord::CompressedFile>& Compressed() const { return compressed_; }

private:
    std::string Why(const std::string& what, uint32_t error) const;
    uint32_t Put(const void* data, size_t bytes);
    std::string ReadBack(std::string& checksum) const;

    std::string path_;
    std::string part_;
    platform::File file_;
    std::unique_ptr<SeekableZstdWriter> zstd_;
    Xxh3Checksum checksum_;
    uint64_t bytes_ = 0;
    std::optional<RunRecord::CompressedFile> compressed_;
    bool kept_ = false;
};
