#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

#include "device/DeviceLibrary.h"
#include "device/SignalPattern.h"
#include "device/SimulatedBoardSettings.h"

//! A board in software, for machines without one, the tests and the benchmarks.
//!
//! The stream carries a 16-bit counter: sample k since the stream was opened holds k mod 65536,
//! so a capture shows any lost, repeated or reordered sample. When paced, a clock produces the
//! samples in real time from the FIFO clear (or the first frame read) on, and a frame read
//! sleeps until its samples exist; a reader that falls more than the FIFO's size behind gets an
//! overrun, and the samples in the FIFO are lost. A read takes at least its bytes over the bus
//! (bus=), as over the board's USB link, so that no frame arrives faster than a real one. Input bit
//! 0 (end of transmission) goes high once the clock has produced, or an unpaced stream has
//! delivered, the configured number of samples. Faults come from the settings (see
//! SimulatedBoardSettings::Help()); a failed frame (fail-every) loses the samples it would have
//! held, as a real lost transfer does, so the counter after it jumps by exactly the frame. The
//! counter is the default pattern; the settings may choose another (SignalPattern).
//!
//! All present boards share the one stream: the program streams from one board at a time.
//! One thread reads frames; any thread may call the other operations meanwhile.
//!
//! Error codes are numbers from the Windows system error table, so that they have a readable
//! text there.
class SimulatedBoard : public DeviceLibrary {
public:
    static constexpr uint32_t ErrorStreamNotOpen = 21;      //!< Frame or FIFO clear without open
    static constexpr uint32_t ErrorFrameFailed = 31;        //!< The default fail-code
    static constexpr uint32_t ErrorBadArgument = 87;        //!< Null pointer, bit out of range
    static constexpr uint32_t ErrorTimeout = 121;           //!< A frame read gave up waiting
    static constexpr uint32_t ErrorOverrun = OverrunError;  //!< The reader fell behind the FIFO
    static constexpr uint32_t ErrorNoBoard = 1167;          //!< Index not present, or vanished

    explicit SimulatedBoard(SimulatedBoardSettings settings = {});

    uint32_t GetDevices() override;
    //! Writes at most *nameSize bytes (a terminating NUL only when it fits); *nameSize is then
    //! the number of name characters written.
    uint32_t QueryDeviceInfo(uint32_t index, uint32_t* pid, uint32_t* nameSize, char* name,
                             uint32_t* unused1, uint32_t* unused2) override;
    //! Reports the clock whatever rate was asked for; 0 Hz for an external clock.
    uint32_t DIO_StreamSetClocks(uint32_t index, double* readHz, double* writeHz) override;
    //! Opens the input stream (isRead non-zero) anew: the counter restarts at 0 and input
    //! bit 0 goes low again.
    uint32_t DIO_StreamOpen(uint32_t index, uint32_t isRead) override;
    //! Loads the output latch from data (4 bytes) when given; the directions are not kept.
    uint32_t DIO_ConfigureEx(uint32_t index, void* outMask, void* data,
                             void* tristateMask) override;
    //! Empties the FIFO and starts the clock from now.
    uint32_t VELMOR_ClearFIFO(uint32_t index, uint32_t method) override;
    uint32_t DIO_StreamFrame(uint32_t index, uint32_t points, uint16_t* buffer,
                             uint32_t* bytes) override;
    //! Bit 0 is the end of transmission; other bits read back the output latch.
    uint32_t DIO_Read1(uint32_t index, uint32_t bit, uint8_t* value) override;
    uint32_t DIO_Write1(uint32_t index, uint32_t bit, uint32_t value) override;
    //! Stops the clock; closing a closed stream is not an error.
    uint32_t DIO_StreamClose(uint32_t index) override;

    bool OutputBit8() const { return (outputs_.load() >> 8 & 1u) != 0; }
    const SimulatedBoardSettings& Settings() const { return settings_; }

private:
    using Clock = std::chrono::steady_clock;

    //! What a frame read will do, decided under the lock and carried out without it.
    struct FramePlan {
        uint32_t result = 0;
        uint64_t first = 0;                       //!< Stream position of the first sample
        uint32_t samples = 0;                     //!< Samples delivered when result is 0
        std::optional<Clock::time_point> wakeAt;  //!< Sleep until then before returning
    };

    //! A frame read that fails with code, after sleeping until wakeAt when given.
    static FramePlan Fail(uint32_t code, std::optional<Clock::time_point> wakeAt = std::nullopt) {
        return {code, 0, 0, wakeAt};
    }

    bool Present(uint32_t index) const;
    FramePlan PlanFrame(uint32_t index, uint32_t points);
    FramePlan PlanPaced(uint32_t samples, Clock::time_point now);
    FramePlan Take(uint32_t samples);
    //! A planned read turned into a failed frame: its samples are taken and lost.
    FramePlan Lose(FramePlan plan) const;
    //! Makes a read that delivers last at least as long as its bytes take over the bus.
    void WaitForBus(FramePlan& plan, Clock::time_point now) const;
    void StartClock(Clock::time_point now);
    uint64_t ProducedBy(Clock::time_point when) const;
    Clock::time_point TimeOf(uint64_t position) const;

    const SimulatedBoardSettings settings_;
    const SignalPattern pattern_;
    const Clock::duration timeout_;
    std::atomic<bool> vanished_{false};
    std::atomic<uint32_t> outputs_{0};  //!< The output latch, bit n for output bit n

    mutable std::mutex mutex_;  //!< Protects the stream state below; never held while sleeping
    bool open_ = false;
    bool clockRunning_ = false;
    Clock::time_point origin_;  //!< When the clock was (re)started, at position originIndex_
    uint64_t originIndex_ = 0;
    uint64_t next_ = 0;        //!< Stream position of the next sample a reader gets
    uint64_t framesRead_ = 0;  //!< Frame reads over the board's life, for the faults
};
