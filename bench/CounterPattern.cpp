/*
 * Writes and checks the counter pattern, in which each 16-bit sample is its own position modulo
 * 65536.
 */
#include "CounterPattern.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace bench {

// From first 65534 the samples are 65534, 65535, 0, 1.
void FillCounter(uint16_t* samples, uint64_t first, size_t count) {
    const auto start = static_cast<uint16_t>(first);
    for (size_t i = 0; i < count; ++i) samples[i] = static_cast<uint16_t>(start + i);
}

// Gives the position of the first wrong sample, -1 when there is none, or -2 when the file cannot
// be read or ends in half a sample.
int64_t FirstCounterBreak(const std::string& path) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                               &std::fclose);
    if (!file) return -2;
    std::vector<uint16_t> piece(size_t{1} << 19);
    uint64_t position = 0;
    for (;;) {
        const size_t bytes = std::fread(piece.data(), 1, piece.size() * 2, file.get());
        if (bytes % 2 != 0) return -2;
        for (size_t i = 0; i < bytes / 2; ++i, ++position)
            if (piece[i] != static_cast<uint16_t>(position)) return static_cast<int64_t>(position);
        // A short read means the end or an error.
        if (bytes < piece.size() * 2) return std::ferror(file.get()) ? -2 : -1;
    }
}

}  // namespace bench
