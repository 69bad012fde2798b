#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

//! The report lines of a run and the throughput arithmetic behind them: pure functions, so
//! that the window only places their results.

//! "Error #<code as signed decimal> at <frame index in hex>", e.g. "Error #121 at 1F".
std::string FrameErrorText(uint32_t frameIndex, uint32_t errorCode);

//! "<done in hex>/<total in hex>", e.g. "1A/3E8".
std::string SaveProgressText(uint32_t done, uint32_t total);

//! The nearest 64-bit integer, ties going to the even one (2.5 gives 2, 3.5 gives 4).
int64_t RoundHalfEven(float value);

//! "Throughput: <rounded rate, digits grouped by three> T/s".
std::string ThroughputText(float throughput);

//! "Waiting for trigger: <samples, digits grouped by three> samples seen", in place of the
//! throughput while a run keeps nothing yet.
std::string WaitingForTriggerText(uint64_t samplesSeen);

//! The throughput after one frame of samples that took ticks of a counter running at
//! counterFrequency: the frame's own rate when it is the first sample of a run, else 1 % of
//! it blended into 99 % of the running value. Computed in extended precision, left to right,
//! then rounded to the nearest float.
//! nullopt when the sample is dropped: ticks 0xFFFFFFFF (the interval did not fit in 32 bits)
//! or 0 (no measurable interval). A dropped sample changes nothing, not even whether the
//! next one counts as the first.
std::optional<float> NextThroughput(float throughput, bool firstSample, uint32_t samples,
                                    uint32_t ticks, int64_t counterFrequency);
