#include "FrameWrites.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include "ChildFigures.h"
#include "CounterPattern.h"
#include "RawWrites.h"
#include "ScopedPath.h"

namespace bench {

namespace {

constexpr size_t kFrameSamples = 8192;
constexpr size_t kFrameBytes = 2 * kFrameSamples;
//! Frames per writev(): a mebibyte, as the streamed run writes them.
constexpr size_t kFramesPerWrite = (size_t{1} << 20) / kFrameBytes;

struct FreeDeleter {
    void operator()(uint16_t* frame) const { std::free(frame); }
};
using Frame = std::unique_ptr<uint16_t, FreeDeleter>;

//! Writes all of pieces with writev() calls, continuing short ones; false on an error or no
//! progress. The pieces are changed as they are used up.
bool WritevAll(int fd, iovec* pieces, size_t count) {
    while (count > 0) {
        const ssize_t written = ::writev(fd, pieces, static_cast<int>(count));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        auto left = static_cast<size_t>(written);
        while (count > 0 && left >= pieces->iov_len) {
            left -= pieces->iov_len;
            ++pieces;
            --count;
        }
        if (count > 0) {
            pieces->iov_base = static_cast<char*>(pieces->iov_base) + left;
            pieces->iov_len -= left;
        }
    }
    return true;
}

//! Fills the next frames of the counter into the buffers and writes bytes of them (at most a
//! whole write's worth); first is the stream position of the first sample.
bool FillAndWrite(int fd, const std::vector<Frame>& frames, uint64_t first, uint64_t bytes) {
    iovec pieces[kFramesPerWrite];
    size_t count = 0;
    for (; count < frames.size() && bytes > 0; ++count) {
        const size_t frameBytes = std::min<uint64_t>(kFrameBytes, bytes);
        FillCounter(frames[count].get(), first + count * kFrameSamples, frameBytes / 2);
        pieces[count] = {frames[count].get(), frameBytes};
        bytes -= frameBytes;
    }
    return WritevAll(fd, pieces, count);
}

}  // namespace

int FrameWriteChild(const std::string& path, uint64_t bytes) {
    return MeasuringChild(path, [&] {
        std::vector<Frame> frames;
        for (size_t k = 0; k < kFramesPerWrite; ++k) {
            frames.emplace_back(static_cast<uint16_t*>(std::aligned_alloc(64, kFrameBytes)));
            if (!frames.back()) throw std::bad_alloc();
            std::memset(frames.back().get(), 0, kFrameBytes);  // faulted in before the clock
        }
        constexpr uint64_t kWriteBytes = kFramesPerWrite * kFrameBytes;
        const auto start = std::chrono::steady_clock::now();
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        bool written = fd >= 0;
        for (uint64_t offset = 0; written && offset < bytes; offset += kWriteBytes)
            written = FillAndWrite(fd, frames, offset / 2, std::min(kWriteBytes, bytes - offset));
        if (fd >= 0 && ::close(fd) != 0) written = false;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!written)
            throw std::runtime_error(std::string("frame writes failed: ") + std::strerror(errno));
        const uint64_t size = FileSize(path);
        const int64_t broken = FirstCounterBreak(path);
        ::unlink(path.c_str());
        SettleFolder(path.substr(0, path.find_last_of('/') + 1) + ".");
        if (size != bytes || broken != -1)
            throw std::runtime_error("the file is not " + std::to_string(bytes) +
                                     " bytes of the counter");
        PrintFigure("seconds", seconds);
    });
}

void WarmPageCache(const std::string& dir, uint64_t bytes) {
    const ScopedPath scratch(dir + "/page-cache-warm-up.tmp");
    const std::vector<char> piece(size_t{1} << 20);
    const int fd = ::open(scratch.Path().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return;  // then the measurement meets a cold page cache, which is no failure
    for (uint64_t offset = 0; offset < bytes; offset += piece.size()) {
        if (!WriteAll(fd, piece.data(), std::min<uint64_t>(piece.size(), bytes - offset))) break;
    }
    ::close(fd);
    scratch.Remove();
    SettleFolder(dir);
}

}  // namespace bench
