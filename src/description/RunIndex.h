#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "description/RunRecord.h"
#include "description/TriggeredEvent.h"

//! One segment as the run's index lists it.
struct SegmentEntry {
    //! Open: being written, or never closed (the run did not end); Closed: complete, with its
    //! own sidecar; LetGo: removed with its sidecar to keep the newest --keep segments or free
    //! space on the disk (its samples stay counted: they are a gap of their own kind, "not kept").
    enum class State { Open, Closed, LetGo };

    uint32_t index = 0;  //!< 1 for the first segment
    std::string file;    //!< Its file name, in the index's folder
    State state = State::Open;
    uint64_t firstSample = 0;  //!< Its first sample's index in the whole run
    uint64_t samples = 0;      //!< Samples in it (open: known good so far)
    uint64_t bytes = 0;
    uint64_t framesFailed = 0;  //!< Failed frames whose gaps fall in it
    std::string startedUtc;     //!< When its first frame was read (ISO 8601)
    std::string closedUtc;      //!< When it was closed; empty while open
    std::string letGoUtc;       //!< When it was removed; empty unless LetGo
    std::string checksum;       //!< XXH3-64 of its bytes, as its sidecar has it; empty while open
    //! A run that writes each triggered event as a segment (--rearm): the event it holds;
    //! none for segment 1 while no event has come.
    std::optional<TriggeredEvent> event;

    //! As messages name it: "segment 2 (run-0002.bin)".
    std::string Label() const { return "segment " + std::to_string(index) + " (" + file + ")"; }
};

//! The index of a run recorded in segments (the run's sidecar, CAPTURE_PATH.json): the run as
//! a whole, and its segments in order, those let go included.
//!
//! run describes the whole run as one capture's sidecar would: the board and clock, why it
//! stopped, what became of its frames, with each failed frame's at_sample counted in the whole
//! run's samples (kept and let go), and run.samplesInFile / bytesInFile the whole run's. Its
//! checksum fields are empty: each segment has its own.
struct RunIndex {
    //! The index's format version that this program reads, and writes for a run of events:
    //! a reader of version 1 would take their segments for one capture laid end to end.
    static constexpr int FormatVersion = 2;
    //! The version written for a run split by size or time, which version 1 describes whole.
    static constexpr int SplitFormatVersion = 1;

    RunRecord run;
    std::optional<uint64_t> splitBytes;  //!< --split by size: bytes per segment
    std::optional<double> splitSeconds;  //!< --split by time: seconds per segment
    bool perEvent = false;               //!< --rearm: a segment per triggered event
    std::optional<uint32_t> keep;        //!< --keep: closed segments kept at most
    uint64_t keepFreeBytes = 0;          //!< --keep-free: free space the run leaves on the disk
    //! The run reached its stop and wrote the index for the last time. False while it runs,
    //! and after a crash until the index is put right.
    bool ended = false;
    //! When the index was put right after a run that did not end (ISO 8601); empty otherwise.
    std::string repairedUtc;
    std::vector<SegmentEntry> segments;
};
