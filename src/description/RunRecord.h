#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "description/FrameNote.h"
#include "description/SegmentPlace.h"
#include "description/StopReason.h"
#include "description/TriggerRecord.h"

//! Everything a capture's sidecar says about it: how the samples are laid out, the board and
//! its clock, the run, what became of its frames, and the file's length and checksum.
struct RunRecord {
    //! The sidecar's format version that this program writes and reads.
    static constexpr int FormatVersion = 1;
    //! Notes kept per kind of frame (failed, short); counts go on beyond them.
    static constexpr size_t NotesKept = 1000;

    int formatVersion = FormatVersion;
    std::string digirecVersion;
    std::string captureFile;  //!< The capture file's name, without its folder

    // The samples: 16-bit little-endian words, bit n = channel n, one frame after another.
    uint32_t samplesPerFrame = 8192;
    double sampleClockHz = 0.0;  //!< The board's input clock; 0 when it is external

    int32_t boardIndex = -1;
    std::string boardName;
    uint32_t productId = 0;
    bool simulated = false;          //!< The simulated board rather than a vendor library
    std::string deviceLibrary;       //!< The vendor library's path (empty when simulated)
    std::string simulationSettings;  //!< The simulated board's settings, as given

    bool streamed = false;  //!< Written while the run went on, rather than at its stop
    std::optional<uint64_t> sampleLimit;     //!< --samples, when given
    std::optional<double> timeLimitSeconds;  //!< --time, when given

    std::string startedUtc;  //!< ISO 8601, e.g. 2026-12-16T10:35:35.123Z
    std::string stoppedUtc;
    double durationSeconds = 0.0;  //!< Wall-clock time from the start to the stop
    StopReason stopReason = StopReason::Unknown;

    uint64_t framesRead = 0;     //!< Frames the board delivered (failed ones not counted)
    uint64_t framesWritten = 0;  //!< Frames in the capture file
    uint64_t framesFailed = 0;
    std::vector<FrameNote> failedFrames;  //!< The first NotesKept failed frames
    uint64_t framesShort = 0;             //!< Frames with fewer samples than asked for
    std::vector<FrameNote> shortFrames;   //!< The first NotesKept of them
    uint64_t framesOddByteCount = 0;      //!< Frames whose byte count was odd
    uint64_t overruns = 0;                //!< Failed frames the board reported as overruns
    uint64_t framesNotKept = 0;           //!< Frames read after the stop began, not kept
    uint64_t framesFailedAfterStop = 0;   //!< Reads failed after the stop began: no loss
    //! When a frame read began that never returned (ISO 8601, as startedUtc): the board
    //! stopped delivering then. Empty when every read returned.
    std::string stalledSinceUtc;

    uint64_t samplesInFile = 0;
    uint64_t bytesInFile = 0;
    //! The samples kept of the last frame, cut there to end the file at the sample limit; 0
    //! when no frame was cut.
    uint32_t lastFrameCutTo = 0;
    double averageSamplesPerSecond = 0.0;  //!< samplesInFile / durationSeconds

    std::string checksumAlgorithm;  //!< "XXH3-64"
    std::string checksum;           //!< 16 lower-case hex digits, as xxhsum -H3 prints it

    //! A segment of a run in segments: its place in the run. The rest of the record then
    //! describes the segment as a capture of its own (its frames, gaps at its own samples,
    //! its file), and run.stop_reason is "split" for every segment but the last.
    std::optional<SegmentPlace> segment;
    //! A run that kept its samples from a trigger on (--trigger).
    std::optional<TriggerRecord> trigger;
};

//! Whether the run was cut short by its file: a write that failed, a disk that fell behind.
//! Frames read but not written are then lost ones.
bool RunCutShort(const RunRecord& record);

//! Whether the run lost frames of its capture: failed reads before the stop, odd byte counts,
//! frames a failing file could not take, a board that stopped delivering. The exit status,
//! the window's outcome and the closing lines all follow this one answer.
bool RunLostFrames(const RunRecord& record);
