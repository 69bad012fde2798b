/*
 * Writes samples to a part file, raw or through a zstd writer, and proves them by reading the file
 * back. The calls go in order: Open, Write for each block, Finish, then Keep. Both forms end in
 * Put, directly or as the sink of the zstd writer. The checksum and byte count are taken from the
 * samples before compression, and ReadBack and CarrySummary both measure against them. Until Keep
 * succeeds, the destructor deletes the part file.
 */
#include "commands/ConvertedFile.h"

#include <algorithm>
#include <filesystem>
#include <span>
#include <system_error>
#include <vector>

#include "description/GroupedDigits.h"
#include "description/SeekableZstdReader.h"
#include "description/SummaryFile.h"
#include "platform/ErrorText.h"
#include "platform/InputFile.h"
#include "platform/Utf8Path.h"

namespace {

//! Bytes read back at a time.
constexpr size_t kComparedBlockBytes = size_t{1} << 20;

// Uses the error code form, which does not throw for a file that is missing or cannot be removed,
// so the destructor can call it.
void RemoveFile(const std::string& path) {
    std::error_code ignored;
    (void)std::filesystem::remove(platform::Utf8Path(path), ignored);
}

}  // namespace

// The writer's sink holds this object's address, so the object must stay where it was built;
// copying is deleted in the class. A null zstd_ marks a raw file from here on.
ConvertedFile::ConvertedFile(std::string path, bool compressed)
    : path_(std::move(path)), part_(path_ + ".part") {
    if (compressed) {
        zstd_ = std::make_unique<SeekableZstdWriter>(
            [this](const void* data, size_t bytes) { return Put(data, bytes); });
    }
}

ConvertedFile::~ConvertedFile() {
    // Closed before the removal, because Windows may refuse to delete a file that is still open.
    file_.Close();
    if (!kept_) RemoveFile(part_);
}

std::string ConvertedFile::Open() {
    if (const uint32_t error = file_.Open(part_)) return Why("cannot be made", error);
    // Drops whatever an earlier part file of the same name held; otherwise a shorter new file
    // could keep its old tail.
    if (const uint32_t error = file_.Truncate()) return Why("cannot be written", error);
    return {};
}

uint32_t ConvertedFile::Put(const void* data, size_t bytes) {
    const platform::File::Piece piece{data, bytes};
    return file_.Write(std::span<const platform::File::Piece>(&piece, 1));
}

std::string ConvertedFile::Write(const void* data, size_t bytes) {
    // Counted before the write is tried, so after a failure these figures may run ahead of the
    // file and it must be given up.
    checksum_.Update(data, bytes);
    bytes_ += bytes;
    const uint32_t error = zstd_ ? zstd_->Write(data, bytes) : Put(data, bytes);
    return error == 0 ? std::string() : Why("cannot be written", error);
}

std::string ConvertedFile::Finish() {
    if (zstd_) {
        // The writer's last bytes still pass through Put, so this comes before the sync, and the
        // file's size and checksum are taken only afterwards.
        if (const uint32_t error = zstd_->Finish()) return Why("cannot be written", error);
        compressed_ = RunRecord::CompressedFile{zstd_->FileBytes(), zstd_->FileChecksum().Hex()};
    }
    if (const uint32_t error = file_.Sync()) return Why("cannot be written", error);
    if (const uint32_t error = file_.Close()) return Why("cannot be written", error);
    // Read back from the disk as any reader will read it: the same samples as written.
    std::string readBack;
    if (std::string problem = ReadBack(readBack); !problem.empty()) return problem;
    if (readBack != Checksum()) {
        return part_ + ": its samples read back (checksum " + readBack +
               ") are not the source's (" + Checksum() + ")";
    }
    return {};
}

std::string ConvertedFile::ReadBack(std::string& checksum) const {
    Xxh3Checksum sum;
    std::vector<uint8_t> block(kComparedBlockBytes);
    uint64_t at = 0;
    if (zstd_) {
        SeekableZstdReader zstd;
        if (std::string problem = zstd.Open(part_); !problem.empty()) return problem;
        // Comparing the lengths first keeps the loop below from asking for bytes the file does not
        // hold.
        if (zstd.ContentBytes() != bytes_) {
            return part_ + ": holds " + GroupedDigits(zstd.ContentBytes()) +
                   " bytes of samples read back, where " + GroupedDigits(bytes_) + " were written";
        }
        for (; at < bytes_; at += block.size()) {
            // The last block is cut to what remains: 2,500,000 bytes are read as 1,048,576, again
            // 1,048,576, then 402,848.
            const auto take = static_cast<size_t>(std::min<uint64_t>(block.size(), bytes_ - at));
            if (std::string problem = zstd.Read(at, block.data(), take); !problem.empty())
                return problem;
            sum.Update(block.data(), take);
        }
    } else {
        platform::InputFile file;
        if (const uint32_t error = file.Open(part_))
            return part_ + ": cannot be read back: " + platform::ErrorText(error);
        size_t got = 0;
        // A raw file states no length of its own, so it is read until a read gives 0 bytes and the
        // total is compared afterwards. That last, empty update leaves the checksum as it was.
        do {
            if (const uint32_t error = file.Read(block.data(), block.size(), got))
                return part_ + ": cannot be read back: " + platform::ErrorText(error);
            sum.Update(block.data(), got);
            at += got;
        } while (got > 0);
        if (at != bytes_) {
            return part_ + ": holds " + GroupedDigits(at) + " bytes read back, where " +
                   GroupedDigits(bytes_) + " were written";
        }
    }
    checksum = sum.Hex();
    return {};
}

std::string ConvertedFile::Keep() {
    std::error_code error;
    // The part file lies in the same directory as its final name, so the rename moves no data. A
    // failure leaves kept_ false and the part file to the destructor.
    std::filesystem::rename(platform::Utf8Path(part_), platform::Utf8Path(path_), error);
    if (error) return part_ + ": cannot be renamed to " + path_ + ": " + error.message();
    kept_ = true;
    return {};
}

// Relies on the final checksum and byte count, so it belongs after the last Write. It writes under
// the final name, even before Keep() has run.
std::string ConvertedFile::CarrySummary(const std::string& source) const {
    const std::string from = SummaryFile::PathFor(source);
    SummaryFile::ReadResult summary = SummaryFile::Read(from);
    using Status = SummaryFile::ReadResult::Status;
    if (summary.status == Status::Missing) return {};
    if (summary.status == Status::Unreadable)
        return from + " is not carried: " + summary.problem + " (digirec inspect --index makes it)";
    // A summary left from an earlier capture describes other samples.
    if (summary.summary.samples != bytes_ / 2 ||
        Xxh3Checksum::Hex(summary.summary.checksum) != Checksum()) {
        // Both the length and the checksum must match. At two bytes a sample, 8,000,000 bytes call
        // for a summary of 4,000,000 samples.
        return from +
               " is not carried: it sums up other samples than these (digirec inspect "
               "--index makes it)";
    }
    const std::string to = SummaryFile::PathFor(path_);
    if (std::string problem = SummaryFile::Write(to, summary.summary, true); !problem.empty())
        return to + ": cannot be written: " + problem + " (digirec inspect --index makes it)";
    return {};
}

void ConvertedFile::DropSummary() const {
    RemoveFile(SummaryFile::PathFor(path_));
}

// Names the part file, since that is the one on the disk when these errors arise.
std::string ConvertedFile::Why(const std::string& what, uint32_t error) const {
    return part_ + ": " + what + ": " + platform::ErrorText(error);
}
