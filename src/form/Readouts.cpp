/*
 * Formats a run's report lines and works out the throughput they show. NextThroughput takes the
 * running value as an argument instead of storing it, so the caller must keep each result and pass
 * it back in.
 */
#include "form/Readouts.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "description/GroupedDigits.h"

namespace {

std::string Hex(uint32_t value) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "%X", static_cast<unsigned>(value));
    return text.data();
}

constexpr uint32_t kTicksDidNotFit = 0xFFFFFFFFu;
// The weights of the moving average, each the nearest extended-precision value.
constexpr long double kNewestWeight = 0.01L;
constexpr long double kRunningWeight = 0.99L;

}  // namespace

std::string FrameErrorText(uint32_t frameIndex, uint32_t errorCode) {
    // The cast makes codes with the top bit set print as negative: 0xFFFFFFFF reads "#-1".
    return "Error #" + std::to_string(static_cast<int32_t>(errorCode)) + " at " + Hex(frameIndex);
}

std::string SaveProgressText(uint32_t done, uint32_t total) {
    return Hex(done) + "/" + Hex(total);
}

int64_t RoundHalfEven(float value) {
    // llrint rounds in the current mode, which the program leaves at to-nearest-even.
    return std::llrint(value);
}

std::string WaitingForTriggerText(uint64_t samplesSeen) {
    return "Waiting for trigger: " + GroupedDigits(samplesSeen) + " samples seen";
}

std::string ThroughputText(float throughput) {
    return "Throughput: " + GroupDigits(3, std::to_string(RoundHalfEven(throughput))) + " T/s";
}

std::optional<float> NextThroughput(float throughput, bool firstSample, uint32_t samples,
                                    uint32_t ticks, int64_t counterFrequency) {
    // Must come before the divisions below, which need ticks to be non-zero.
    if (ticks == kTicksDidNotFit || ticks == 0) return std::nullopt;
    if (firstSample) {
        // Widened to 64 bits before multiplying, as the product soon outgrows 32. 1000 samples in
        // 500 ticks at 10000000 ticks a second give 20000000.
        const uint64_t product = uint64_t{samples} * static_cast<uint64_t>(counterFrequency);
        return static_cast<float>(static_cast<long double>(product) / ticks);
    }
    // A frame rate of 200 against a running value of 100 gives 2 + 99 = 101.
    const long double blended = static_cast<long double>(samples) * kNewestWeight *
                                    static_cast<long double>(counterFrequency) / ticks +
                                kRunningWeight * static_cast<long double>(throughput);
    return static_cast<float>(blended);
}
