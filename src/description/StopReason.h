#pragma once

#include <string>

//! Why a run stopped, as its sidecar records it.
enum class StopReason {
    Unknown,
    CompletionBit,  //!< The board raised input bit 0: the transmission is complete
    FrameLimit,     //!< The run reached its frame limit
    ClosedByUser,   //!< The Stop button, or closing the window and answering Yes
    Signal,         //!< A termination request without a window (SIGINT, SIGTERM, Ctrl+C...)
    BoardSilent,    //!< No frame could be read for a while: the board is gone or stalled
    OutOfMemory,    //!< No more frame buffers could be made
    DiskTooSlow,    //!< Streaming: the disk could not keep up with the board
    WriteFailed,    //!< Streaming: writing the capture file failed (disk full, I/O error)
    SampleLimit,    //!< The run kept the samples asked for (--samples)
    TimeLimit,      //!< The run lasted the time asked for (--time)
    Split,          //!< A segment's end: it reached its --split size or time, the run went on
    DiskSpace,      //!< Free space on the disk fell to the --keep-free mark
    Interrupted,    //!< The run never reached its stop (a crash, a power cut); found afterwards
    StopTrigger,    //!< The --stop-trigger condition was met
};

//! The reason's key in the sidecar ("completion-bit", "frame-limit", ...).
std::string StopReasonKey(StopReason reason);
//! The reason in words, for people.
std::string StopReasonText(StopReason reason);
//! The reason for a key; Unknown for one this version does not know.
StopReason StopReasonFromKey(const std::string& key);
