#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

//! Checks the simulated board's pattern, a 16-bit counter that runs on across frames, in a
//! capture read block by block: every sample must be the one before it plus one (modulo 2^16),
//! except where a gap is expected (a failed or short frame), given as the index of the first
//! sample after the gap. The whole capture is checked: after each break the count goes on from
//! the sample found, so every later break is found too.
class CounterCheck {
public:
    //! Breaks recorded in full; the count goes on beyond them.
    static constexpr size_t BreaksKept = 10;

    //! expectedGaps: sample indices where the counter may jump. From unlistedFrom on, gaps may
    //! lie that the list does not hold (a sidecar lists only the first of many): breaks there
    //! are counted as all others, and apart too (PastList()).
    CounterCheck(std::vector<uint64_t> expectedGaps, uint64_t unlistedFrom);

    //! The next count samples of the file.
    void Feed(const uint16_t* samples, size_t count);

    //! Breaks where no gap was expected.
    uint64_t Breaks() const { return breaks_; }
    //! The sample indices of the first BreaksKept of them.
    const std::vector<uint64_t>& FirstBreaks() const { return firstBreaks_; }
    //! Breaks that fell at expected gaps (the counter may also run on across a gap).
    uint64_t ExpectedBreaks() const { return expectedBreaks_; }
    //! Of Breaks(), those from unlistedFrom on.
    uint64_t PastList() const { return pastList_; }
    //! Samples fed so far; the first and the last of them (for the counter across files).
    uint64_t Fed() const { return position_; }
    uint16_t First() const { return first_; }
    uint16_t Last() const { return last_; }

private:
    void Break(uint64_t at);

    std::vector<uint64_t> gaps_;
    size_t nextGap_ = 0;
    const uint64_t unlistedFrom_;
    uint64_t position_ = 0;  //!< Index of the next sample fed
    uint16_t first_ = 0;
    uint16_t last_ = 0;
    uint64_t breaks_ = 0;
    uint64_t expectedBreaks_ = 0;
    uint64_t pastList_ = 0;
    std::vector<uint64_t> firstBreaks_;
};
