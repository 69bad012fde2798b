/*
 * Turns lists of frame pointers into batched file writes. WriteCapture cuts the list into batches
 * of FramesPerWrite frames and posts their progress, then hands each batch to WriteFrames, which
 * describes the frames as pieces for CaptureFile and feeds the checksum. An error code from the
 * file goes straight back up through both and ends the work.
 */
#include "capture/WriteCapture.h"

#include <algorithm>

#include "capture/FrameBuffer.h"
#include "capture/Messages.h"

// The lower bound of 1 keeps a frame larger than the batch from giving 0, which would stop
// WriteCapture's loop from advancing. With 8192 points a frame, 1048576 / 16384 gives 64 frames,
// unless PiecesPerCall is lower.
size_t FramesPerWrite() {
    constexpr size_t kBatchBytes = size_t{1} << 20;
    return std::min(CaptureFile::PiecesPerCall(),
                    std::max<size_t>(1, kBatchBytes / (2 * size_t{FramePoints})));
}

uint32_t WriteFrames(std::span<uint16_t* const> frames, CaptureFile& file, Xxh3Checksum* checksum) {
    CaptureFile::Piece pieces[256];
    size_t count = 0;
    for (size_t first = 0; first < frames.size(); first += count) {
        // The array bounds one call, whatever the caller passes: 600 frames go out as 256, 256 and
        // 88.
        count = std::min(frames.size() - first, std::size(pieces));
        for (size_t k = 0; k < count; ++k) {
            uint16_t* samples = frames[first + k];
            pieces[k] = {samples, 2 * size_t{FrameBuffer::SampleCount(samples)}};
        }
        const std::span<const CaptureFile::Piece> batch(pieces, count);
        if (const uint32_t error = file.Write(batch)) return error;
        // Taken once the bytes are in the file, so that it covers exactly what the file holds;
        // they are still in the processor's cache from the write.
        if (checksum != nullptr) {
            for (const CaptureFile::Piece& piece : batch) checksum->Update(piece.data, piece.bytes);
        }
    }
    return 0;
}

uint32_t WriteCapture(const std::vector<uint16_t*>& list, int64_t high, CaptureFile& file,
                      platform::MessagePort& window,
                      const std::function<void(size_t first, size_t end)>& written,
                      Xxh3Checksum* checksum) {
    // A high of -1 gives 0: no batch is written, yet the closing (0, 0) progress is still posted.
    const auto total = static_cast<size_t>(std::max<int64_t>(high + 1, 0));
    const size_t perBatch = FramesPerWrite();
    for (size_t first = 0; first < total; first += perBatch) {
        const size_t end = std::min(total, first + perBatch);
        for (size_t k = first; k < end; ++k) {
            PostMessage(window,
                        msg::SaveProgress{static_cast<uint32_t>(k), static_cast<uint32_t>(total)});
        }
        const std::span<uint16_t* const> batch(list.data() + first, end - first);
        if (const uint32_t error = WriteFrames(batch, file, checksum)) return error;
        // Called only after the whole batch succeeded, since the callback may free these frames;
        // nothing may read them afterwards.
        if (written) written(first, end);
    }
    PostMessage(window,
                msg::SaveProgress{static_cast<uint32_t>(total), static_cast<uint32_t>(total)});
    return 0;
}
