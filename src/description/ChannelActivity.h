#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

//! What each of the 16 channels did over a run of samples, taken in one pass in constant
//! memory: its transitions, time high, shortest pulses, first and last edge, and whether it
//! toggles regularly. Samples come in order through Feed(); Break() says that the next sample
//! does not follow the last one (a gap of failed frames lies between), so that no edge and no
//! pulse is counted across it.
//!
//! A pulse is a complete run of one level, from one edge to the next within a stretch without
//! gaps; the runs cut off by the start, the end or a gap are not pulses.
//!
//! The samples are taken 64 at a time as one 64-bit word per channel, so the work goes by
//! words and by edges found with bit operations, never by sample and channel.
class ChannelActivity {
public:
    static constexpr int Channels = 16;

    //! One channel's figures. Positions are the samples' indices as counted by Feed() from the
    //! first sample given (the caller adds its own offset).
    struct Figures {
        uint64_t samples = 0;               //!< Samples seen
        uint64_t high = 0;                  //!< Of them high
        uint64_t transitions = 0;           //!< Edges: a sample that differs from the one before it
        uint64_t shortestHigh = 0;          //!< The shortest complete high pulse; 0: none seen
        uint64_t shortestLow = 0;           //!< The shortest complete low pulse; 0: none seen
        std::optional<uint64_t> firstEdge;  //!< The first sample of the new level
        std::optional<uint64_t> lastEdge;
        bool firstLevel = false;  //!< The level of the first sample
        bool lastLevel = false;   //!< The level of the last sample
        uint64_t highPulses = 0;  //!< Complete high pulses, and their samples all told
        uint64_t highPulseSamples = 0;
        uint64_t lowPulses = 0;
        uint64_t lowPulseSamples = 0;

        //! Samples per cycle when the line toggles regularly: at least two complete pulses of
        //! each level, each level's pulses all about as long as its shortest (within 1 % and a
        //! sample); empty otherwise.
        std::optional<double> Period() const;

        bool operator==(const Figures&) const = default;
    };

    ChannelActivity();

    //! Takes the next samples, which follow the last ones given unless Break() came between.
    void Feed(std::span<const uint16_t> samples);
    //! The next sample does not follow the last one.
    void Break();
    //! Takes samples already gone through as if they were fed here: part holds, for each
    //! channel, the figures of another ChannelActivity that was fed them (with no break among
    //! them) and finished. A capture's summary gives such parts for its blocks, so that a long
    //! stretch is taken in one step. A part's samples follow the last ones given, unless
    //! Break() came between.
    void Absorb(const std::array<Figures, Channels>& part);

    //! The figures so far for channel (0 to 15). Complete only for the stretch before the last
    //! Break() and for what was fed since up to the last edge: call Finish() first.
    const Figures& Of(int channel) const { return figures_[channel]; }
    //! Ends the stretch being fed (as Break() does), so that every figure is complete.
    void Finish() { Break(); }

    //! Edges and high samples of channel so far, the stretch being fed included: what a
    //! picture takes apart by columns.
    uint64_t TransitionsSoFar(int channel) const;
    uint64_t HighSoFar(int channel) const;

    //! Samples fed so far.
    uint64_t Position() const { return position_; }

    //! What a channel was doing in the stretch being fed.
    struct Stretch {
        uint64_t start = 0;      //!< Position of its first sample
        uint64_t high = 0;       //!< High samples in it
        uint64_t edges = 0;      //!< Edges in it
        uint64_t firstEdge = 0;  //!< Valid when edges > 0
        uint64_t lastEdge = 0;   //!< Valid when edges > 0
        bool startLevel = false;
        bool level = false;  //!< The level of its last sample
    };

    //! Takes count words of one channel, 64 samples each from position on (valid: the bits
    //! that hold samples), into its stretch and figures.
    using WordsFunction = void (*)(Stretch&, Figures&, const uint64_t* words, size_t count,
                                   uint64_t position, uint64_t valid);

    //! Words a batch takes: 4096 samples, their channel words 8 KiB, in the first-level cache.
    static constexpr size_t BatchWords = 64;
    //! Turns words * 64 samples into channel words: bit i of batch[c][k] is bit c of sample
    //! 64k + i.
    using BatchFunction = void (*)(const uint16_t* samples, size_t words,
                                   uint64_t (&batch)[Channels][BatchWords]);

private:
    void Start(const uint64_t bits[Channels]);
    void CloseStretches();

    std::array<Figures, Channels> figures_{};
    std::array<Stretch, Channels> stretches_{};
    uint64_t position_ = 0;   //!< Samples fed
    bool inStretch_ = false;  //!< A sample was fed since the last break
    //! The fastest the processor has: with its popcount instruction, its widest vectors.
    WordsFunction words_;
    BatchFunction batch_;
};
