#pragma once

#include <cstdint>
#include <utility>

#include "platform/MessagePort.h"

//! Private window messages that the worker threads (and the watcher of termination requests)
//! post to the main window. Both parameters are 32-bit; messages are posted, never sent.
enum WindowMessage : uint32_t {
    //! A frame read failed. wParam: index of the frame (0-based count of frames attempted);
    //! lParam: the device library's error code, or one of the FrameError codes below.
    UM_FRAMEERROR = 0x495,
    //! The acquisition thread reached a limit of the run and has stopped. wParam: the RunLimit
    //! (0, the frame limit, as before there were others); lParam: 0.
    UM_FRAMELIMIT = 0x496,
    //! A frame was read. wParam: samples in it; lParam: counter ticks it took, or 0xFFFFFFFF
    //! when that does not fit in 32 bits.
    UM_FRAMEDONE = 0x497,
    //! The collector is writing the capture file. wParam: frames written so far; lParam: all.
    UM_SAVEPROGRESS = 0x498,
    //! The allocator could not make a frame buffer; the run can go no further.
    //! wParam: buffers made so far in this run; lParam: 0.
    UM_ALLOCFAILED = 0x499,
    //! The capture file could not be created or written. wParam: a SaveStage;
    //! lParam: the operating system's error code.
    UM_SAVEFAILED = 0x49A,
    //! Every frame read has failed for a while: the board is gone or has stopped delivering,
    //! and the acquisition thread has stopped. wParam: milliseconds since the last frame was
    //! read (or the run began); lParam: the last read's error code.
    UM_BOARDSILENT = 0x49B,
    //! Streaming: the frames waiting to be written are at their bound, because the disk takes
    //! them more slowly than the board delivers them, and the board has failed a read meanwhile
    //! (its FIFO overran). wParam: frames waiting; lParam: 0.
    UM_DISKTOOSLOW = 0x49C,
    //! The process was asked to end (SIGINT, SIGTERM, SIGHUP; on Windows Ctrl+C, Ctrl+Break or
    //! closing the console): stop the run and save it, as closing the window and answering Yes
    //! does, then close. Handled by the face, which owns the closing. Both parameters 0.
    UM_TERMINATE = 0x49D,
    //! A board on an external clock has delivered nothing for a while: its reads wait and
    //! time out, and the run goes on. Posted when the wait begins and then every few seconds.
    //! wParam: milliseconds since it began; lParam: 0.
    UM_CLOCKWAIT = 0x49E,
    //! A run in segments: a segment was closed or let go, could not be removed, or the disk's
    //! free space fell to its mark (the run must stop), or something of its description could
    //! not be written. wParam: a SegmentEvent; lParam: the segment's index (the session names
    //! it, and says what the problem was).
    UM_SEGMENT = 0x49F,
    //! A run that keeps its samples from a trigger on (--trigger): the trigger was met, and
    //! the history before it and the samples from it on are being kept. Both parameters 0
    //! (the run says where and when).
    UM_TRIGGERED = 0x4A0,
};

//! The messages TMainForm::DispatchMessage handles: every one a worker posts.
inline constexpr bool IsFormMessage(uint32_t message) {
    return (message >= UM_FRAMEERROR && message <= UM_DISKTOOSLOW) || message == UM_CLOCKWAIT ||
           message == UM_SEGMENT || message == UM_TRIGGERED;
}

//! Which limit ended a run (UM_FRAMELIMIT's wParam).
//! StopTrigger: the --stop-trigger condition was met (posted by the collector).
enum class RunLimit : uint32_t { Frames = 0, Samples = 1, Time = 2, StopTrigger = 3 };

//! Where saving the capture file failed (UM_SAVEFAILED's wParam).
enum class SaveStage : uint32_t { Create = 0, Write = 1, Close = 2 };

//! What happened to a segment of a run in segments (UM_SEGMENT's wParam).
enum class SegmentEvent : uint32_t {
    Closed = 0,         //!< Closed for good: synced, its sidecar written
    LetGoToKeep = 1,    //!< Removed with its sidecar to keep the newest --keep segments
    LetGoForSpace = 2,  //!< Removed with its sidecar to leave --keep-free on the disk
    Problem = 3,        //!< A sidecar or the index not written, a segment not removed
    LowDiskSpace = 4,   //!< The disk's free space fell to the --keep-free mark (index 0)
};

//! Frame error codes of the program's own. Bit 29 marks them as application codes, apart from
//! any code a device library returns.
enum FrameError : uint32_t {
    //! The library reported more bytes than the frame buffer holds; the frame is dropped.
    kFrameErrorOversized = 0x20000001,
    //! The library reported an odd number of bytes: the frame is kept without the half
    //! sample at its end.
    kFrameErrorOddByteCount = 0x20000002,
};

//! What each worker message carries, by name. Workers post them with PostMessage(), the form
//! reads them back with From(); on the way they travel as the message's two 32-bit parameters
//! described above, which is also what the Win32 face posts.
namespace msg {

struct FrameError {
    static constexpr WindowMessage Id = UM_FRAMEERROR;
    uint32_t frameIndex;  //!< 0-based count of frames attempted
    uint32_t errorCode;   //!< The device library's code, or a FrameError code
    std::pair<uint32_t, uint32_t> Words() const { return {frameIndex, errorCode}; }
    static FrameError From(uint32_t w, uint32_t l) { return {w, l}; }
};

struct LimitReached {
    static constexpr WindowMessage Id = UM_FRAMELIMIT;
    RunLimit limit;
    std::pair<uint32_t, uint32_t> Words() const { return {static_cast<uint32_t>(limit), 0}; }
    static LimitReached From(uint32_t w, uint32_t /*l*/) { return {static_cast<RunLimit>(w)}; }
};

struct FrameDone {
    static constexpr WindowMessage Id = UM_FRAMEDONE;
    uint32_t samples;
    uint32_t ticks;  //!< Counter ticks the read took; 0xFFFFFFFF: more than 32 bits hold
    std::pair<uint32_t, uint32_t> Words() const { return {samples, ticks}; }
    static FrameDone From(uint32_t w, uint32_t l) { return {w, l}; }
};

struct SaveProgress {
    static constexpr WindowMessage Id = UM_SAVEPROGRESS;
    uint32_t done;
    uint32_t total;
    std::pair<uint32_t, uint32_t> Words() const { return {done, total}; }
    static SaveProgress From(uint32_t w, uint32_t l) { return {w, l}; }
};

struct AllocFailed {
    static constexpr WindowMessage Id = UM_ALLOCFAILED;
    uint32_t buffersMade;
    std::pair<uint32_t, uint32_t> Words() const { return {buffersMade, 0}; }
    static AllocFailed From(uint32_t w, uint32_t /*l*/) { return {w}; }
};

struct SaveFailed {
    static constexpr WindowMessage Id = UM_SAVEFAILED;
    SaveStage stage;
    uint32_t systemError;  //!< The operating system's error code
    std::pair<uint32_t, uint32_t> Words() const {
        return {static_cast<uint32_t>(stage), systemError};
    }
    static SaveFailed From(uint32_t w, uint32_t l) { return {static_cast<SaveStage>(w), l}; }
};

struct BoardSilent {
    static constexpr WindowMessage Id = UM_BOARDSILENT;
    uint32_t silentMs;   //!< Since the last frame was read (or the run began)
    uint32_t lastError;  //!< The last read's error code
    std::pair<uint32_t, uint32_t> Words() const { return {silentMs, lastError}; }
    static BoardSilent From(uint32_t w, uint32_t l) { return {w, l}; }
};

struct DiskTooSlow {
    static constexpr WindowMessage Id = UM_DISKTOOSLOW;
    uint32_t framesWaiting;
    std::pair<uint32_t, uint32_t> Words() const { return {framesWaiting, 0}; }
    static DiskTooSlow From(uint32_t w, uint32_t /*l*/) { return {w}; }
};

struct ClockWait {
    static constexpr WindowMessage Id = UM_CLOCKWAIT;
    uint32_t waitedMs;  //!< Since the wait began
    std::pair<uint32_t, uint32_t> Words() const { return {waitedMs, 0}; }
    static ClockWait From(uint32_t w, uint32_t /*l*/) { return {w}; }
};

struct Segment {
    static constexpr WindowMessage Id = UM_SEGMENT;
    SegmentEvent event;
    uint32_t index;  //!< 1 for the run's first segment
    std::pair<uint32_t, uint32_t> Words() const { return {static_cast<uint32_t>(event), index}; }
    static Segment From(uint32_t w, uint32_t l) { return {static_cast<SegmentEvent>(w), l}; }
};

struct Triggered {
    static constexpr WindowMessage Id = UM_TRIGGERED;
    std::pair<uint32_t, uint32_t> Words() const { return {0, 0}; }
    static Triggered From(uint32_t /*w*/, uint32_t /*l*/) { return {}; }
};

}  // namespace msg

//! Posts a worker message to the window; false when nobody receives posts any more.
template <class Payload>
bool PostMessage(platform::MessagePort& window, const Payload& payload) {
    const auto [wParam, lParam] = payload.Words();
    return window.Post(Payload::Id, wParam, lParam);
}
