/*
 * Gives access to any range of content in a seekable zstd file. Open() works from the file's end
 * back to the seek table and turns the sizes listed there into two running sums, offsets_ for the
 * compressed bytes and starts_ for the content. Read() looks its offset up in starts_, has
 * Decompress() bring one frame after another into cached_ and copies from there. Reads share the
 * file position, the buffers and the cached frame, so calls on one reader must not overlap.
 */
#include "description/SeekableZstdReader.h"

#include <algorithm>
#include <cstring>

#include "description/GroupedDigits.h"
#include "description/SeekableZstdFormat.h"
#include "platform/ErrorText.h"

#ifdef DIGIREC_HAVE_ZSTD
#include <zstd.h>

struct SeekableZstdReader::Context {
    // Null when zstd has no memory for it; Decompressed() tests for that at each use, and
    // ZSTD_freeDCtx accepts null.
    ZSTD_DCtx* dctx = ZSTD_createDCtx();
    ~Context() { ZSTD_freeDCtx(dctx); }
};

namespace {

//! What zstd says of the frame, in words; empty when it decompressed to size bytes.
std::string Decompressed(ZSTD_DCtx* dctx, std::vector<uint8_t>& out, size_t size,
                         const std::vector<uint8_t>& in) {
    if (dctx == nullptr) return "no memory to decompress it";
    out.resize(size);
    const size_t got = ZSTD_decompressDCtx(dctx, out.data(), out.size(), in.data(), in.size());
    if (ZSTD_isError(got)) return ZSTD_getErrorName(got);
    // The buffer has exactly the size the seek table lists, so a larger frame fails within zstd
    // and only a smaller one gets here.
    if (got != size) return "it holds " + GroupedDigits(got) + " bytes";
    return {};
}

}  // namespace

#else

struct SeekableZstdReader::Context {
    void* dctx = nullptr;
};

namespace {

// Reading the seek table needs no zstd, so Open() and the sizes work in this build too; only a
// read of content ends here.
std::string Decompressed(void* /*dctx*/, std::vector<uint8_t>& /*out*/, size_t /*size*/,
                         const std::vector<uint8_t>& /*in*/) {
    return "this build of digirec has no zstd library to decompress it";
}

}  // namespace

#endif

SeekableZstdReader::SeekableZstdReader() : context_(std::make_unique<Context>()) {}

SeekableZstdReader::~SeekableZstdReader() = default;

std::string SeekableZstdReader::Open(const std::string& path, uint32_t* openError) {
    Close();
    path_ = path;
    if (const uint32_t error = file_.Open(path)) {
        if (openError != nullptr) *openError = error;
        return path + ": cannot be opened: " + platform::ErrorText(error);
    }
    std::string problem = ReadTable();
    if (!problem.empty()) Close();
    return problem;
}

// The cached frame is forgotten with the tables: its number alone identifies it, so frame 0 of the
// next file would otherwise be answered with bytes of this one.
void SeekableZstdReader::Close() {
    file_.Close();
    offsets_.clear();
    starts_.clear();
    cached_.clear();
    cachedFrame_ = SIZE_MAX;
}

std::string SeekableZstdReader::Broken(const std::string& why) const {
    return path_ + ": is not a complete seekable zstd file: " + why;
}

std::string SeekableZstdReader::ReadTable() {
    using F = SeekableZstdFormat;
    const uint64_t length = file_.Size();
    if (length < F::FooterBytes + F::SkippableHeaderBytes)
        return Broken("it holds only " + GroupedDigits(length) + " bytes");
    uint8_t footer[F::FooterBytes];
    size_t got = 0;
    if (const uint32_t error = file_.Seek(length - F::FooterBytes);
        error != 0 || file_.Read(footer, sizeof footer, got) != 0 || got != sizeof footer)
        return path_ + ": cannot be read";
    const uint32_t frames = F::GetU32(footer);
    const uint8_t descriptor = footer[4];
    if (F::GetU32(footer + 5) != F::SeekableMagic)
        return Broken("it does not end in a seek table (was it cut short, or never finished?)");
    if ((descriptor & F::ReservedBits) != 0)
        return Broken("the seek table's reserved bits are set");
    if (frames > F::MaxFrames) return Broken("its seek table lists too many frames");
    const size_t entry =
        (descriptor & F::ChecksumFlag) != 0 ? F::ChecksumEntryBytes : F::EntryBytes;
    // Counted in 64 bits, header left out, as the skippable frame's own size field counts it. Two
    // frames without checksums give 2 * 8 + 9 = 25 bytes, and the table begins 33 bytes before the
    // file's end.
    const uint64_t tableBytes = uint64_t{frames} * entry + F::FooterBytes;
    if (tableBytes + F::SkippableHeaderBytes > length)
        return Broken("its seek table of " + GroupedDigits(frames) +
                      " frames is longer than the file");
    const uint64_t tableStart = length - tableBytes - F::SkippableHeaderBytes;
    std::vector<uint8_t> table(static_cast<size_t>(tableBytes + F::SkippableHeaderBytes));
    if (file_.Seek(tableStart) != 0 || file_.Read(table.data(), table.size(), got) != 0 ||
        got != table.size())
        return path_ + ": cannot be read";
    if (F::GetU32(table.data()) != F::SkippableMagic || F::GetU32(table.data() + 4) != tableBytes)
        return Broken("the seek table is not in a skippable frame of its length");
    // Both sums hold one entry more than there are frames, so frame k's size is entry k + 1 less
    // entry k. Compressed sizes 400 and 300 give offsets_ 0, 400, 700, and the table must then
    // begin at byte 700.
    offsets_.assign(1, 0);
    starts_.assign(1, 0);
    for (uint32_t k = 0; k < frames; ++k) {
        const uint8_t* at = table.data() + F::SkippableHeaderBytes + size_t{k} * entry;
        offsets_.push_back(offsets_.back() + F::GetU32(at));
        starts_.push_back(starts_.back() + F::GetU32(at + 4));
    }
    if (offsets_.back() != tableStart) {
        return Broken("its frames hold " + GroupedDigits(offsets_.back()) +
                      " bytes where the seek table begins at byte " + GroupedDigits(tableStart));
    }
    return {};
}

std::string SeekableZstdReader::Decompress(size_t k) {
    if (k == cachedFrame_) return {};
    // Cleared before cached_ is overwritten, so that after a failure no later call takes the
    // half-made buffer for a whole frame.
    cachedFrame_ = SIZE_MAX;
    compressed_.resize(static_cast<size_t>(offsets_[k + 1] - offsets_[k]));
    size_t got = 0;
    if (const uint32_t error = file_.Seek(offsets_[k]))
        return path_ + ": cannot be read: " + platform::ErrorText(error);
    if (const uint32_t error = file_.Read(compressed_.data(), compressed_.size(), got))
        return path_ + ": cannot be read: " + platform::ErrorText(error);
    if (got != compressed_.size())
        return path_ + ": ended within its frame " + std::to_string(k) + " (was it cut short?)";
    const auto size = static_cast<size_t>(starts_[k + 1] - starts_[k]);
    if (std::string why = Decompressed(context_->dctx, cached_, size, compressed_); !why.empty()) {
        return path_ + ": frame " + std::to_string(k) + " (content bytes " +
               GroupedDigits(starts_[k]) + " on) cannot be decompressed: " + why;
    }
    cachedFrame_ = k;
    return {};
}

// With frames of 1048576 content bytes, a read of 10 bytes at 1048570 starts in frame 0, takes its
// last 6 bytes, then the first 4 of frame 1. When a later frame fails, out already holds the bytes
// of the earlier ones.
std::string SeekableZstdReader::Read(uint64_t offset, void* out, size_t bytes) {
    auto* to = static_cast<uint8_t*>(out);
    // The frame holding offset: the last that starts at or before it.
    auto k = static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), offset) -
                                 starts_.begin()) -
             1;
    while (bytes > 0) {
        // This also covers a reader with no table: starts_ is empty, k wraps to SIZE_MAX and k + 1
        // to 0.
        if (k + 1 >= starts_.size())
            return path_ + ": byte " + GroupedDigits(offset) + " is beyond its content";
        if (std::string problem = Decompress(k); !problem.empty()) return problem;
        const auto from = static_cast<size_t>(offset - starts_[k]);
        const size_t take = std::min(bytes, cached_.size() - from);
        std::memcpy(to, cached_.data() + from, take);
        to += take;
        offset += take;
        bytes -= take;
        ++k;
    }
    return {};
}
