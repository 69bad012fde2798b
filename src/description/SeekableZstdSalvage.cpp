/*
 * Recovers the whole frames of a seekable zstd file that was not finished. Scan() walks the file
 * from its start, and TakeFrame() checks one frame at a time, adding it to the frame list, both
 * checksums and keptBytes_, which is also where the next frame is looked for. The first bytes that
 * are no acceptable frame end the walk, with cut_ or complete_ telling what they were. Mend()
 * relies on that state, so it comes after a Scan() that returned no error.
 */
#include "description/SeekableZstdSalvage.h"

#include <algorithm>
#include <span>

#include "description/GroupedDigits.h"
#include "description/SeekableZstdWriter.h"
#include "platform/ErrorText.h"
#include "platform/File.h"
#include "platform/InputFile.h"

#ifdef DIGIREC_HAVE_ZSTD
#include <zstd.h>
#endif

namespace {

using Format = SeekableZstdFormat;

constexpr uint32_t kFrameMagic = 0xFD2FB528;
//! A frame's header descriptor follows its magic; this bit says its content checksum ends it.
constexpr uint8_t kContentChecksumBit = 0x04;

//! The most bytes a frame of the writer's takes: what zstd may make of FrameBytes at worst,
//! and some for the header.
size_t MostFrameBytes() {
#ifdef DIGIREC_HAVE_ZSTD
    // Scan() reads this much at a time, so a frame the writer made lies wholly in the buffer
    // unless the file itself ends first.
    return ZSTD_compressBound(SeekableZstdWriter::FrameBytes) + 64;
#else
    return SeekableZstdWriter::FrameBytes + 64;
#endif
}

std::string Bytes(uint64_t count) {
    return GroupedDigits(count) + (count == 1 ? " byte" : " bytes");
}

}  // namespace

// Only a file that cannot be opened or read gives an error text; damaged content gives an empty
// one and is told by Cut(). An empty file, or one ending right after a whole frame, leaves cut_
// empty and complete_ false, so Mend() still adds the table.
std::string SeekableZstdSalvage::Scan(const std::string& path) {
    path_ = path;
    frames_.clear();
    content_.Reset();
    file_.Reset();
    contentBytes_ = keptBytes_ = cutContentBytes_ = fileBytes_ = 0;
    cut_.clear();
    complete_ = false;
    platform::InputFile file;
    if (const uint32_t error = file.Open(path))
        return path + ": cannot be opened: " + platform::ErrorText(error);
    foundBytes_ = file.Size();
    std::vector<uint8_t> bytes;
    while (keptBytes_ < foundBytes_) {
        const uint64_t left = foundBytes_ - keptBytes_;
        bytes.resize(static_cast<size_t>(std::min<uint64_t>(left, MostFrameBytes())));
        size_t got = 0;
        if (const uint32_t error = file.Seek(keptBytes_); error != 0)
            return path + ": cannot be read: " + platform::ErrorText(error);
        if (const uint32_t error = file.Read(bytes.data(), bytes.size(), got); error != 0)
            return path + ": cannot be read: " + platform::ErrorText(error);
        if (got != bytes.size()) return path + ": ended early (was it cut while being read?)";
        if (!TakeFrame(bytes, bytes.size() == left)) break;
    }
    return {};
}

void SeekableZstdSalvage::TakeRest(const std::vector<uint8_t>& bytes) {
    const uint64_t rest = foundBytes_ - keptBytes_;
    const std::vector<uint8_t> table = Format::SeekTable(frames_);
    if (rest == table.size() && std::equal(table.begin(), table.end(), bytes.begin())) {
        // keptBytes_ stays at the end of the frames, before the table, so Mend() arrives at the
        // file's present length by adding the table's.
        complete_ = true;
        return;
    }
    cut_ = Bytes(rest) + " of a seek table that is not this file's whole one (half written)";
}

bool SeekableZstdSalvage::TakeFrame(const std::vector<uint8_t>& bytes, bool toTheEnd) {
    const uint64_t rest = foundBytes_ - keptBytes_;
    // Four bytes of magic and the descriptor at bytes[4], which is read further down.
    if (bytes.size() < 5) {
        cut_ = Bytes(rest) + ", too few for a zstd frame's header";
        return false;
    }
    const uint32_t magic = Format::GetU32(bytes.data());
    if (magic == Format::SkippableMagic) {
        TakeRest(bytes);
        return false;
    }
    if (magic != kFrameMagic) {
        cut_ = Bytes(rest) + " that do not begin a zstd frame";
        return false;
    }
#ifdef DIGIREC_HAVE_ZSTD
    const unsigned long long declared = ZSTD_getFrameContentSize(bytes.data(), bytes.size());
    // Both constants are very large values of the same unsigned type, so they must be ruled out
    // before declared serves as a size.
    const bool known = declared != ZSTD_CONTENTSIZE_UNKNOWN && declared != ZSTD_CONTENTSIZE_ERROR;
    const size_t frameBytes = ZSTD_findFrameCompressedSize(bytes.data(), bytes.size());
    if (ZSTD_isError(frameBytes)) {
        cutContentBytes_ = known ? declared : 0;
        // When bytes reach the file's end, a frame without an end was cut off there. Otherwise
        // more of the file follows, and the frame itself is at fault.
        cut_ = toTheEnd ? Bytes(rest) + " of a zstd frame cut short"
                        : "a zstd frame that does not hold together (" +
                              std::string(ZSTD_getErrorName(frameBytes)) + ") and " + Bytes(rest) +
                              " from it on";
        return false;
    }
    // Without its checksum a frame could not prove its content, and the limit on declared bounds
    // the buffer allocated from a header not yet checked.
    if ((bytes[4] & kContentChecksumBit) == 0 || !known ||
        declared > SeekableZstdWriter::FrameBytes) {
        cut_ = Bytes(rest) +
               " from a zstd frame digirec does not write (no content checksum, or larger)";
        return false;
    }
    decompressed_.resize(static_cast<size_t>(declared));
    ZSTD_DCtx* dctx = ZSTD_createDCtx();
    // Given frameBytes and not the whole buffer, since zstd would go on into whatever follows the
    // frame.
    const size_t got = ZSTD_decompressDCtx(dctx, decompressed_.data(), decompressed_.size(),
                                           bytes.data(), frameBytes);
    ZSTD_freeDCtx(dctx);
    if (ZSTD_isError(got) || got != declared) {
        cutContentBytes_ = declared;
        cut_ = "a zstd frame that does not check out (" +
               std::string(ZSTD_isError(got) ? ZSTD_getErrorName(got) : "short") + ") and " +
               Bytes(rest) + " from it on";
        return false;
    }
    // Reached only once the frame has passed every check, so the checksums, the list and the
    // counts always describe the same frames. content_ takes the decompressed bytes, file_ the
    // compressed ones.
    content_.Update(decompressed_.data(), got);
    file_.Update(bytes.data(), frameBytes);
    frames_.push_back({static_cast<uint32_t>(frameBytes), static_cast<uint32_t>(got)});
    contentBytes_ += got;
    keptBytes_ += frameBytes;
    return true;
#else
    (void)toTheEnd;
    cut_ = "this build of digirec has no zstd library to read its frames";
    return false;
#endif
}

// Call it once per Scan(): each call adds the table to file_, which only Scan() resets. With three
// frames in 1000 kept bytes, the table takes 8 + 3 * 8 + 9 = 41 and fileBytes_ becomes 1041.
std::string SeekableZstdSalvage::Mend() {
    const std::vector<uint8_t> table = Format::SeekTable(frames_);
    fileBytes_ = keptBytes_ + table.size();
    file_.Update(table.data(), table.size());
    if (complete_) return {};
    platform::File file;
    const auto failed = [this](const char* what, uint32_t error) {
        return path_ + ": " + what + ": " + platform::ErrorText(error);
    };
    if (const uint32_t error = file.Open(path_)) return failed("cannot be opened to write", error);
    // The cut comes before the table is written, because SeekableZstdReader accepts a file only if
    // its frames end exactly where the table starts.
    if (const uint32_t error = file.Truncate(keptBytes_))
        return failed("cannot be cut back to its whole frames", error);
    const platform::File::Piece piece{table.data(), table.size()};
    if (const uint32_t error = file.Write(std::span<const platform::File::Piece>(&piece, 1)))
        return failed("its seek table cannot be written", error);
    if (const uint32_t error = file.Sync()) return failed("cannot be made durable", error);
    if (const uint32_t error = file.Close()) return failed("cannot be closed", error);
    return {};
}
