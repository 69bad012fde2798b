#include "device/SimulatedBoard.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>

namespace {

constexpr uint64_t kNanosPerSecond = 1'000'000'000;

static_assert(SimulatedBoard::ErrorFrameFailed == SimulatedBoardSettings{}.failCode);

//! Samples a clock of hz produces in elapsed (whole samples). Split into seconds and the rest
//! so that hours of a fast clock do not overflow 64 bits.
uint64_t SamplesIn(std::chrono::nanoseconds elapsed, uint64_t hz) {
    if (elapsed.count() <= 0) return 0;
    const auto nanos = static_cast<uint64_t>(elapsed.count());
    return nanos / kNanosPerSecond * hz + nanos % kNanosPerSecond * hz / kNanosPerSecond;
}

//! The shortest time in which a clock of hz produces count samples.
std::chrono::nanoseconds DurationOf(uint64_t count, uint64_t hz) {
    const uint64_t nanos =
        count / hz * kNanosPerSecond + (count % hz * kNanosPerSecond + hz - 1) / hz;
    return std::chrono::nanoseconds(static_cast<int64_t>(nanos));
}

//! True for every period-th frame (counted from 1); a period of 0 means never.
bool Every(uint32_t period, uint64_t frame) {
    return period != 0 && frame % period == 0;
}

//! Sleeps until when, however fine: a sleep of the Windows runtime rounds a fraction of a
//! millisecond down to none, which would let a frame cross the bus at once.
void SleepUntil(std::chrono::steady_clock::time_point when) {
    std::this_thread::sleep_until(when);
    while (std::chrono::steady_clock::now() < when) std::this_thread::yield();
}

}  // namespace

SimulatedBoard::SimulatedBoard(SimulatedBoardSettings settings)
    : settings_(std::move(settings)),
      pattern_(settings_.pattern, settings_.clockHz, settings_.dutyPercent, settings_.baud),
      timeout_(std::chrono::milliseconds(settings_.timeoutMs)) {}

bool SimulatedBoard::Present(uint32_t index) const {
    return !vanished_.load() && index < 32 && (settings_.boards >> index & 1u) != 0;
}

uint32_t SimulatedBoard::GetDevices() {
    return vanished_.load() ? 0 : settings_.boards;
}

uint32_t SimulatedBoard::QueryDeviceInfo(uint32_t index, uint32_t* pid, uint32_t* nameSize,
                                         char* name, uint32_t* unused1, uint32_t* unused2) {
    if (!Present(index)) return ErrorNoBoard;
    if (nameSize == nullptr || (name == nullptr && *nameSize != 0)) return ErrorBadArgument;
    if (pid != nullptr) *pid = settings_.productId;
    const size_t copied = std::min<size_t>(settings_.name.size(), *nameSize);
    std::memcpy(name, settings_.name.data(), copied);
    if (copied < *nameSize) name[copied] = '\0';
    *nameSize = static_cast<uint32_t>(copied);
    if (unused1 != nullptr) *unused1 = 0;
    if (unused2 != nullptr) *unused2 = 0;
    return 0;
}

uint32_t SimulatedBoard::DIO_StreamSetClocks(uint32_t index, double* readHz, double* writeHz) {
    if (!Present(index)) return ErrorNoBoard;
    if (readHz == nullptr || writeHz == nullptr) return ErrorBadArgument;
    *readHz = settings_.externalClock ? 0.0 : static_cast<double>(settings_.clockHz);
    *writeHz = 0.0;  // there is no output stream
    return 0;
}

uint32_t SimulatedBoard::DIO_StreamOpen(uint32_t index, uint32_t isRead) {
    if (!Present(index)) return ErrorNoBoard;
    if (isRead == 0) return ErrorBadArgument;  // input streams only
    std::lock_guard lock(mutex_);
    open_ = true;
    clockRunning_ = false;
    originIndex_ = 0;
    next_ = 0;
    return 0;
}

uint32_t SimulatedBoard::DIO_ConfigureEx(uint32_t index, void*, void* data, void*) {
    if (!Present(index)) return ErrorNoBoard;
    if (data != nullptr) {
        uint32_t latch = 0;
        std::memcpy(&latch, data, sizeof latch);
        outputs_.store(latch);
    }
    return 0;
}

uint32_t SimulatedBoard::VELMOR_ClearFIFO(uint32_t index, uint32_t) {
    if (!Present(index)) return ErrorNoBoard;
    std::lock_guard lock(mutex_);
    if (!open_) return ErrorStreamNotOpen;
    StartClock(Clock::now());
    return 0;
}

uint32_t SimulatedBoard::DIO_StreamFrame(uint32_t index, uint32_t points, uint16_t* buffer,
                                         uint32_t* bytes) {
    if (bytes == nullptr || (buffer == nullptr && points != 0)) return ErrorBadArgument;
    *bytes = 0;
    const FramePlan plan = PlanFrame(index, points);
    // Sleep without the lock, so that the other threads' calls answer meanwhile.
    if (plan.wakeAt) SleepUntil(*plan.wakeAt);
    if (plan.result != 0) return plan.result;
    pattern_.Fill(buffer, plan.first, plan.samples);
    *bytes = 2 * plan.samples;
    return 0;
}

SimulatedBoard::FramePlan SimulatedBoard::PlanFrame(uint32_t index, uint32_t points) {
    std::lock_guard lock(mutex_);
    if (!Present(index)) return Fail(ErrorNoBoard);
    if (!open_) return Fail(ErrorStreamNotOpen);
    const uint64_t frame = ++framesRead_;
    // This read still completes; every call after it finds the board gone.
    if (settings_.vanishAfter != 0 && frame >= settings_.vanishAfter) vanished_.store(true);
    const Clock::time_point now = Clock::now();
    if (Every(settings_.blockEvery, frame)) return Fail(ErrorTimeout, now + timeout_);
    const bool fails = Every(settings_.failEvery, frame);
    const uint32_t samples = !fails && Every(settings_.shortEvery, frame) ? points / 2 : points;
    FramePlan plan = settings_.paced ? PlanPaced(samples, now) : Take(samples);
    if (plan.result != 0) return plan;
    if (fails) return Lose(plan);
    WaitForBus(plan, now);
    return plan;
}

SimulatedBoard::FramePlan SimulatedBoard::Lose(FramePlan plan) const {
    // The frame's samples have left the FIFO but never arrive, as when a transfer fails: the
    // stream after it goes on a frame further, and the read still waits for them to exist.
    plan.result = settings_.failCode;
    plan.samples = 0;
    return plan;
}

void SimulatedBoard::WaitForBus(FramePlan& plan, Clock::time_point now) const {
    // No real board hands over a frame faster than its link carries it, even one that has
    // waited in the FIFO: the read's own rate never exceeds the bus.
    if (settings_.busBytesPerSecond == 0) return;
    const Clock::time_point carried =
        now + std::chrono::duration_cast<Clock::duration>(
                  DurationOf(2 * uint64_t{plan.samples}, settings_.busBytesPerSecond));
    if (!plan.wakeAt || *plan.wakeAt < carried) plan.wakeAt = carried;
}

SimulatedBoard::FramePlan SimulatedBoard::PlanPaced(uint32_t samples, Clock::time_point now) {
    if (!clockRunning_) StartClock(now);
    const uint64_t produced = ProducedBy(now);
    if (produced > next_ && produced - next_ > settings_.fifoSamples) {
        next_ = produced;  // the FIFO starts again empty: what it held is lost
        return Fail(ErrorOverrun);
    }
    const Clock::time_point ready = TimeOf(next_ + samples);
    if (ready - now > timeout_) return Fail(ErrorTimeout, now + timeout_);
    FramePlan plan = Take(samples);
    if (ready > now) plan.wakeAt = ready;
    return plan;
}

SimulatedBoard::FramePlan SimulatedBoard::Take(uint32_t samples) {
    FramePlan plan{0, next_, samples, std::nullopt};
    next_ += samples;
    return plan;
}

void SimulatedBoard::StartClock(Clock::time_point now) {
    originIndex_ = ProducedBy(now);
    next_ = originIndex_;
    origin_ = now;
    clockRunning_ = true;
}

uint64_t SimulatedBoard::ProducedBy(Clock::time_point when) const {
    // Unpaced, or with the clock stopped, the stream has produced what was taken from it.
    if (!settings_.paced || !clockRunning_) return std::max(next_, originIndex_);
    return originIndex_ + SamplesIn(when - origin_, settings_.clockHz);
}

SimulatedBoard::Clock::time_point SimulatedBoard::TimeOf(uint64_t position) const {
    return origin_ + std::chrono::duration_cast<Clock::duration>(
                         DurationOf(position - originIndex_, settings_.clockHz));
}

uint32_t SimulatedBoard::DIO_Read1(uint32_t index, uint32_t bit, uint8_t* value) {
    if (!Present(index)) return ErrorNoBoard;
    if (value == nullptr || bit >= 32) return ErrorBadArgument;
    if (bit != 0) {
        *value = (outputs_.load() >> bit & 1u) != 0 ? 1 : 0;
        return 0;
    }
    std::lock_guard lock(mutex_);
    *value = ProducedBy(Clock::now()) >= settings_.endSamples ? 1 : 0;
    return 0;
}

uint32_t SimulatedBoard::DIO_Write1(uint32_t index, uint32_t bit, uint32_t value) {
    if (!Present(index)) return ErrorNoBoard;
    if (bit >= 32) return ErrorBadArgument;
    if (value != 0) {
        outputs_.fetch_or(1u << bit);
    } else {
        outputs_.fetch_and(~(1u << bit));
    }
    return 0;
}

uint32_t SimulatedBoard::DIO_StreamClose(uint32_t index) {
    if (!Present(index)) return ErrorNoBoard;
    std::lock_guard lock(mutex_);
    if (!open_) return 0;
    // Freeze what the clock produced, so that input bit 0 keeps its state until the next open.
    originIndex_ = ProducedBy(Clock::now());
    clockRunning_ = false;
    open_ = false;
    return 0;
}
