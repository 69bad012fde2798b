#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "description/StopReason.h"

//! The lines of the events stream (--events), one JSON object each, as docs/formats.md
//! describes them field by field. Every line has "event" (what happened) and "time_utc" (when
//! the line was made); the first, "started", also names the format and its version.
class EventLines {
public:
    static constexpr const char* FormatName = "digirec events";
    static constexpr int FormatVersion = 1;

    struct Start {
        std::string captureFile;  //!< Where the run writes; empty: nowhere
        int32_t boardIndex = -1;
        std::string boardName;
        uint32_t productId = 0;
        double clockHz = 0;  //!< 0: an external clock
        bool streamed = false;
        std::optional<uint32_t> frameLimit;
        std::optional<uint64_t> sampleLimit;
        std::optional<double> timeLimitSeconds;
    };
    static std::string Started(const Start& start);

    struct Progress {
        double elapsedSeconds = 0;
        uint64_t samples = 0;
        double samplesPerSecond = 0;
        uint64_t framesLost = 0;
        uint32_t backlogFrames = 0;    //!< Frames read and not yet written
        uint64_t progressDropped = 0;  //!< Progress lines left out so far
        //! What the lines did since the last progress line (ChannelStates::Letters), the
        //! busiest line (-1: none toggled, or not known) and its edges a second.
        std::string lines;
        int busiestLine = -1;
        double busiestTogglesPerSecond = 0;
    };
    static std::string ProgressLine(const Progress& progress);

    //! A frame whose read failed with code.
    static std::string Loss(uint32_t frame, uint32_t code);
    //! frames losses held back while the stream's queue was full, from first to last.
    static std::string LossesHeldBack(uint64_t frames, uint32_t first, uint32_t last,
                                      uint32_t lastCode);

    //! A run's trigger was met: its condition, its sample in the capture file, when, and the
    //! samples of history kept before it.
    struct Trigger {
        std::string condition;
        uint64_t sampleInFile = 0;
        std::string utc;
        uint64_t preTriggerKept = 0;
        //! --rearm: the event's number, from 1, and the segment that holds it (the file the
        //! sample is counted in); 0 for a run that keeps one.
        uint32_t event = 0;
        std::string file;
    };
    static std::string Triggered(const Trigger& trigger);

    //! A segment of a run in segments was closed.
    static std::string SegmentClosed(const std::string& file, uint32_t index, uint64_t samples,
                                     const std::string& checksum);

    struct Stop {
        StopReason reason = StopReason::Unknown;
        std::string outcome;  //!< "saved", "saved-with-losses", "not-saved"
        int exitStatus = 0;
        uint64_t samples = 0;
        std::string sidecar;  //!< The sidecar or index written; empty: none
    };
    static std::string Stopped(const Stop& stop);
};
