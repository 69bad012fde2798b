#include "capture/WriteCapture.h"

#include <algorithm>

#include "capture/FrameBuffer.h"
#include "capture/Messages.h"

namespace {
constexpr size_t kBatchBytes = size_t{1} << 20;
}

uint32_t WriteCapture(const std::vector<uint16_t*>& list, int64_t high, CaptureFile& file,
                      platform::MessagePort& window,
                      const std::function<void(size_t first, size_t end)>& written) {
    const auto total = static_cast<size_t>(std::max<int64_t>(high + 1, 0));
    const size_t perBatch = std::min(CaptureFile::PiecesPerCall(),
                                     std::max<size_t>(1, kBatchBytes / (2 * size_t{FramePoints})));
    std::vector<CaptureFile::Piece> batch;
    batch.reserve(perBatch);
    for (size_t first = 0; first < total; first += batch.size()) {
        batch.clear();
        for (size_t k = first; k < total && batch.size() < perBatch; ++k) {
            window.Post(UM_SAVEPROGRESS, static_cast<uint32_t>(k), static_cast<uint32_t>(total));
            uint16_t* samples = list[k];
            batch.push_back({samples, 2 * size_t{FrameBuffer::SampleCount(samples)}});
        }
        if (const uint32_t error = file.Write(batch)) return error;
        if (written) written(first, first + batch.size());
    }
    window.Post(UM_SAVEPROGRESS, static_cast<uint32_t>(total), static_cast<uint32_t>(total));
    return 0;
}
