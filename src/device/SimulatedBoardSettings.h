#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "device/SignalPattern.h"

//! How the simulated board behaves: which boards are present, its clock, its FIFO, when the
//! transmission ends and which faults it injects. Written as text on the command line
//! (--simulate); Help() documents every key.
struct SimulatedBoardSettings {
    //! endSamples value for a transmission that never ends.
    static constexpr uint64_t Never = std::numeric_limits<uint64_t>::max();
    static constexpr uint32_t DefaultClockHz = 8'000'000;
    //! The end of transmission comes after this many seconds' worth of samples, unless set.
    static constexpr uint64_t DefaultEndSeconds = 10;
    //! The bulk transfer rate of USB 2.0 high speed, roughly: no frame arrives faster.
    static constexpr uint64_t DefaultBusBytesPerSecond = 40'000'000;

    uint32_t boards = 0x1;  //!< Bit n set: a board with device index n is present
    std::string name = "Simulated DIO board";
    uint32_t productId = 0x0D10;
    uint32_t clockHz = DefaultClockHz;  //!< Sample rate; also the external clock's rate
    bool externalClock = false;         //!< Report 0 Hz, as for an external clock
    bool paced = true;                  //!< Samples arrive in real time at clockHz
    uint64_t fifoSamples = 1u << 20;    //!< Backlog a paced reader may build before an overrun
    uint64_t endSamples = DefaultEndSeconds * DefaultClockHz;  //!< Input bit 0 high from here
    uint32_t failEvery = 0;     //!< Every Nth frame read fails with failCode; 0: never
    uint32_t failCode = 31;     //!< The code of those failed frames
    uint32_t shortEvery = 0;    //!< Every Nth frame read delivers half the samples; 0: never
    uint32_t vanishAfter = 0;   //!< The board is gone after this many frame reads; 0: never
    uint32_t blockEvery = 0;    //!< Every Nth frame read waits timeoutMs, then times out; 0: never
    uint32_t timeoutMs = 1000;  //!< The longest a frame read waits
    SignalPattern::Kind pattern = SignalPattern::Kind::Counter;  //!< What the inputs carry
    uint32_t dutyPercent = 25;  //!< The PWM's share high (pattern pwm)
    uint32_t baud = 115200;     //!< The UART's bit rate (pattern uart)
    //! A frame read takes at least its bytes at this rate, as over the board's USB link; 0:
    //! no bus (unpaced runs have none unless given).
    uint64_t busBytesPerSecond = DefaultBusBytesPerSecond;

    //! Parses "key=value,flag,..." on top of the defaults; an empty text gives the defaults.
    //! Throws std::invalid_argument naming the offending key or value.
    static SimulatedBoardSettings Parse(std::string_view text);

    //! The syntax and every key with its default, for --help and docs/usage.md.
    static std::string Help();
    //! The words of the settings as the shell completes them: "key=" for a key with a value,
    //! the key alone for a flag.
    static std::vector<std::string> Words();

    bool operator==(const SimulatedBoardSettings&) const = default;
};
