/*
 * Compresses a stream of bytes into independent zstd frames and ends it with their seek table.
 * Write() fills gathered_, WriteFrame() turns it into one frame, and Emit() hands every byte of
 * the file to the output. Throughout, contentBytes_ equals contentWritten_ plus what gathered_
 * holds. Finish() must be called, as the destructor writes nothing.
 */
#include "description/SeekableZstdWriter.h"

#include <algorithm>
#include <cstring>

#include "description/SeekableZstdFormat.h"

#ifdef DIGIREC_HAVE_ZSTD
#include <zstd.h>

struct SeekableZstdWriter::Context {
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    ~Context() { ZSTD_freeCCtx(cctx); }
};

bool SeekableZstdWriter::Available() {
    return true;
}

uint32_t SeekableZstdWriter::WriteFrame() {
    if (gathered_.empty()) return 0;
    if (context_->cctx == nullptr) return CompressionFailed;
    ZSTD_CCtx* cctx = context_->cctx;
    // This drops the parameters too, so level and checksum are set again for each frame.
    ZSTD_CCtx_reset(cctx, ZSTD_reset_session_and_parameters);
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, level_);
    // zstd -d checks each frame's content against its own checksum.
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1);
    compressed_.resize(ZSTD_compressBound(gathered_.size()));
    const size_t size = ZSTD_compress2(cctx, compressed_.data(), compressed_.size(),
                                       gathered_.data(), gathered_.size());
    if (ZSTD_isError(size)) return CompressionFailed;
    if (const uint32_t error = Emit(compressed_.data(), size)) return error;
    // Recorded only after the output took the frame; on failure gathered_ stays whole, for CutTo()
    // or another try.
    table_.push_back({static_cast<uint32_t>(size), static_cast<uint32_t>(gathered_.size())});
    contentWritten_ += gathered_.size();
    gathered_.clear();
    return 0;
}

#else

struct SeekableZstdWriter::Context {};

bool SeekableZstdWriter::Available() {
    return false;
}

uint32_t SeekableZstdWriter::WriteFrame() {
    return gathered_.empty() ? 0 : CompressionFailed;
}

#endif

SeekableZstdWriter::SeekableZstdWriter(Output output, int level)
    : output_(std::move(output)), level_(level), context_(std::make_unique<Context>()) {
    // Write() never gathers more than this, so the buffer is not reallocated.
    gathered_.reserve(FrameBytes);
}

// Defined here, where Context is complete, as unique_ptr needs to delete it.
SeekableZstdWriter::~SeekableZstdWriter() = default;

uint32_t SeekableZstdWriter::Write(const void* data, size_t bytes) {
    if (finished_) return CompressionFailed;
    const auto* from = static_cast<const uint8_t*>(data);
    while (bytes > 0) {
        const size_t take = std::min(bytes, FrameBytes - gathered_.size());
        gathered_.insert(gathered_.end(), from, from + take);
        contentBytes_ += take;
        from += take;
        bytes -= take;
        if (gathered_.size() == FrameBytes) {
            if (const uint32_t error = WriteFrame()) return error;
        }
    }
    return 0;
}

uint32_t SeekableZstdWriter::Finish() {
    if (finished_) return 0;
    // Tried once: a table half written is not written again after it.
    finished_ = true;
    // Content that ended on a frame boundary leaves gathered_ empty, and no empty frame is
    // written.
    if (const uint32_t error = WriteFrame()) return error;
    const std::vector<uint8_t> table = SeekableZstdFormat::SeekTable(table_);
    return Emit(table.data(), table.size());
}

// With 2097152 bytes written and 2097652 taken, a cut to 2097252 keeps 100 bytes in gathered_.
bool SeekableZstdWriter::CutTo(uint64_t contentBytes) {
    if (contentBytes < contentWritten_ || contentBytes > contentBytes_) return false;
    gathered_.resize(static_cast<size_t>(contentBytes - contentWritten_));
    contentBytes_ = contentBytes;
    return true;
}

// Bytes count only once the output has accepted them, so a failed write leaves fileBytes_ at the
// last good end.
uint32_t SeekableZstdWriter::Emit(const void* data, size_t bytes) {
    if (const uint32_t error = output_(data, bytes)) return error;
    fileChecksum_.Update(data, bytes);
    fileBytes_ += bytes;
    return 0;
}
