#pragma once

#include <cstdint>
#include <string>
#include <string_view>

//! What the simulated board's inputs carry. The counter (sample k holds k mod 65536) shows any
//! lost, repeated or reordered sample and is what the checks rely on; the other patterns give
//! lines with the shapes a lab records, for the pictures, exports and viewers:
//!
//! - pwm: D0 a PWM of 1000 samples' period, high for duty percent of it;
//! - uart: D1 a UART byte stream (8N1, idle high, one idle bit after each byte) at baud;
//! - random: every line random at every sample;
//! - quiet: nothing moves.
//!
//! Every pattern but the counter and random also has D2 a slow clock (1 Hz at the sample clock),
//! D8 to D15 held high and the other lines held low.
//!
//! A sample depends on its stream position alone, so frames of any size, short or failed
//! ones among them, join up as one signal.
class SignalPattern {
public:
    enum class Kind { Counter, Pwm, Uart, Random, Quiet };

    static constexpr uint32_t PwmPeriod = 1000;         //!< Samples per PWM cycle on D0
    static constexpr uint16_t HeldHigh = 0xFF00;        //!< Lines held high by the quiet patterns
    static constexpr uint16_t PwmLine = 1u << 0;        //!< D0
    static constexpr uint16_t UartLine = 1u << 1;       //!< D1
    static constexpr uint16_t SlowClockLine = 1u << 2;  //!< D2

    SignalPattern(Kind kind, uint32_t clockHz, uint32_t dutyPercent, uint32_t baud);

    //! Writes the samples of stream positions first to first + count - 1 into buffer.
    void Fill(uint16_t* buffer, uint64_t first, uint32_t count) const;

    //! The kind a name stands for ("counter", "pwm", ...); throws std::invalid_argument for
    //! another name.
    static Kind KindNamed(std::string_view name);
    //! The names, "counter|pwm|uart|random|quiet", for the help.
    static std::string Names();

private:
    void FillPwm(uint16_t* buffer, uint64_t first, uint32_t count) const;
    void FillUart(uint16_t* buffer, uint64_t first, uint32_t count) const;
    void FillSlowClock(uint16_t* buffer, uint64_t first, uint32_t count) const;
    static void FillRandom(uint16_t* buffer, uint64_t first, uint32_t count);

    Kind kind_;
    uint64_t pwmHigh_;        //!< Samples high in each PWM cycle
    uint64_t uartBit_;        //!< Samples per UART bit
    uint64_t slowClockHalf_;  //!< Samples per half cycle of the slow clock
};
