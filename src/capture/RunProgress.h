#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "capture/ChannelTally.h"

//! Where a run in progress stands, as a status line shows it.
struct RunProgress {
    double elapsedSeconds = 0.0;  //!< Since the acquisition began
    uint64_t samplesKept = 0;
    uint32_t framesLost = 0;      //!< Frames that failed so far
    bool streamed = false;        //!< Written as they come rather than held in memory
    std::string captureFile;      //!< Where a streamed run writes (for the disk's free space)
    std::string segmentFile;      //!< A run in segments: the segment being written
    bool diskUseBounded = false;  //!< --keep: the oldest segments go, the disk does not fill
    uint64_t memoryHeld = 0;      //!< Bytes of frame buffers the run holds
    //! Bytes of frame buffers the frame limit allows; absent without a frame limit.
    std::optional<uint64_t> frameLimitBytes;
    std::optional<uint64_t> sampleLimit;     //!< --samples
    std::optional<double> timeLimitSeconds;  //!< --time
    //! With --trigger, once it came: what the sample and time limits count, the samples kept
    //! from the trigger on (not the history before it) and the time since it. Absent, they
    //! count samplesKept and elapsedSeconds.
    std::optional<uint64_t> samplesSinceTrigger;
    std::optional<double> secondsSinceTrigger;
    //! What the lines did in the frames looked at since the start (compare two: ChannelStates).
    ChannelTally activity;
    //! The run is stopping and its file being written: frames written of all to write.
    bool saving = false;
    //! A run with a trigger that has not come yet: nothing is kept, samplesSeen looked through.
    bool waitingForTrigger = false;
    uint64_t samplesSeen = 0;
    //! --rearm: events begun so far; none for a run that keeps one.
    std::optional<uint32_t> events;
    uint32_t framesSaved = 0;
    uint32_t framesToSave = 0;

    uint64_t Bytes() const { return samplesKept * 2; }
    //! Samples per second on average since the start; 0 at the very start.
    double AverageRate() const {
        return elapsedSeconds > 0.0 ? static_cast<double>(samplesKept) / elapsedSeconds : 0.0;
    }
    //! Samples per second the lines go by at, for their toggles a second: those seen while a
    //! trigger is awaited, those kept since it came, else AverageRate() (a run that waited
    //! has kept far fewer samples than its time would say).
    double LinesRate() const {
        if (waitingForTrigger)
            return elapsedSeconds > 0.0 ? static_cast<double>(samplesSeen) / elapsedSeconds : 0.0;
        if (samplesSinceTrigger && secondsSinceTrigger && *secondsSinceTrigger > 0.0)
            return static_cast<double>(*samplesSinceTrigger) / *secondsSinceTrigger;
        return AverageRate();
    }
};
