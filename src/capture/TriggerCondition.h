#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

//! A condition on the samples that starts (--trigger) or ends (--stop-trigger) what a run
//! keeps, as data: parsed once from the command line, then evaluated on whole frames by
//! TriggerScan.
//!
//! The written forms:
//!   D3=rise, D3=fall, D3=edge         an edge on a channel: met at the first sample of the new
//!                                     level
//!   D3=1, D0=1,D4=0                   levels: met at the first sample where they all hold
//!   pattern=0x00F0/0x00FF             a 16-bit pattern under a mask (without a mask, all 16
//!                                     bits): the same, written as numbers
//!   D2=pulse>10us, D2=pulse<80        a high pulse (from a rise to the next fall) longer or
//!                                     shorter than a duration (ns, us, ms, s) or a number of
//!                                     samples; met at the sample where the pulse ends
class TriggerCondition {
public:
    enum class Kind { Pattern, Rise, Fall, Edge, PulseLonger, PulseShorter };

    //! The condition text means, or why it is none (in words, naming the part that is wrong).
    struct Parsed;
    static Parsed Parse(std::string_view text);

    Kind Which() const { return kind_; }
    //! Pattern: the bits compared, and the value they must have.
    uint16_t Mask() const { return mask_; }
    uint16_t Value() const { return value_; }
    //! Edges and pulses: the channel (0 to 15).
    int Channel() const { return channel_; }
    //! Pulses: whether the width was given as a time, which needs the board's clock.
    bool WidthIsTime() const { return widthSeconds_.has_value(); }
    //! Pulses: the width in samples; for a width given as a time, once Resolve() has set it.
    uint64_t WidthSamples() const { return widthSamples_; }
    //! The condition as it was written, for the sidecar and the log.
    const std::string& Text() const { return text_; }

    //! Turns a width given as a time into samples at the board's clock (clockHz 0: an external
    //! clock, whose rate nobody knows). Empty, or why it cannot.
    std::string Resolve(double clockHz);

private:
    Kind kind_ = Kind::Pattern;
    uint16_t mask_ = 0;
    uint16_t value_ = 0;
    int channel_ = 0;
    uint64_t widthSamples_ = 0;
    std::optional<double> widthSeconds_;
    std::string text_;
};

struct TriggerCondition::Parsed {
    std::optional<TriggerCondition> condition;
    std::string problem;  //!< Why it is none; empty when condition holds one
};
