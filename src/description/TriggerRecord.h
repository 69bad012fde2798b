#pragma once

#include <cstdint>
#include <optional>
#include <string>

//! What a sidecar says about a run that kept its samples from a trigger on (--trigger): the
//! condition, where it was met, and the history before it that the file holds.
//!
//! The file then starts at the first sample of that history, which may lie inside a frame:
//! every sample position the sidecar gives (the trigger's, the gaps' atSample, a segment's
//! first sample) counts the file's own samples from 0, and frame indices still count the
//! frames the run attempted from its start, waiting included.
struct TriggerRecord {
    std::string condition;      //!< As written (--trigger)
    std::string stopCondition;  //!< As written (--stop-trigger); empty: none
    //! The trigger's sample, counted in the file; none when the run ended before it came.
    std::optional<uint64_t> sampleInFile;
    std::string utc;  //!< When the frame holding the trigger was taken (ISO 8601); empty: none
    uint64_t preTriggerAsked = 0;  //!< Samples of history asked for (--pre-trigger)
    uint64_t preTriggerKept = 0;   //!< Samples of history the file holds: fewer when it came early
    //! Samples the run looked through before its file's first sample: seen and let go.
    uint64_t samplesBefore = 0;
    //! Frames whose read failed before the file's first sample: no gap of the capture, but
    //! samples the trigger could not be looked for in.
    uint64_t framesFailedBefore = 0;
    //! The stop trigger's sample, counted in the file (the file's last); none when not met.
    std::optional<uint64_t> stopSampleInFile;
    //! --rearm: the event's number in the run, from 1 (its segment's); 0 for a run that keeps
    //! one. Not in the sidecar, whose segment says it.
    uint32_t event = 0;
};
