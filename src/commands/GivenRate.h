#pragma once

//! Whether a sample rate given on the command line (--samplerate) can be taken: 0 for an
//! external clock of unknown rate, or from 1 Hz to 1 THz (a period of at least a picosecond),
//! the rates a VCD timescale and a sigrok session can both express.
constexpr bool GivenRateInRange(double rate) {
    return rate == 0 || (rate >= 1.0 && rate <= 1e12);
}
