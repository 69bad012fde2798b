#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "capture/CaptureFile.h"
#include "capture/FramePool.h"
#include "capture/TReadThread.h"
#include "capture/TStreamThread.h"
#include "capture/TWriteThread.h"
#include "device/DeviceLibrary.h"
#include "platform/MessagePort.h"

//! One capture run's worker threads and frame buffers: what the start sequence creates and
//! the stop sequence frees. The window drives it step by step (logging each step itself);
//! this class keeps the steps' order-sensitive details and their waits in one place.
//!
//! Waits carry limits: a thread that does not end in time is reported by the caller and left
//! behind, together with everything it may still touch (see Strand()).
class CaptureRun {
public:
    //! maxBuffers: at most this many frame buffers for the run (FramePool's budget).
    CaptureRun(DeviceLibrary& device, int32_t deviceIndex, std::string captureFileName,
               std::shared_ptr<platform::MessagePort> window, uint32_t frameLimit = FrameLimit,
               size_t maxBuffers = SIZE_MAX);
    ~CaptureRun();
    CaptureRun(const CaptureRun&) = delete;
    CaptureRun& operator=(const CaptureRun&) = delete;

    //! Opens and locks the capture file for the run; 0 or the error (CaptureFile's codes).
    //! When this is not called first, CreateReadThread() opens it.
    uint32_t OpenCaptureFile();

    // Start, in this order. Creating a thread throws std::system_error when the system
    // refuses it, std::bad_alloc when memory is out.
    void CreateWriteThread();
    void CreateReadThread();
    void CreateStreamThread();
    enum class Stock { Ready, OutOfMemory, TimedOut };
    //! Polls until the allocator has taken its initial counts; says why not when it ran out
    //! of memory first or limitMs passed.
    Stock WaitForBuffers(uint32_t limitMs);
    //! Frame buffers made so far in this run.
    size_t BuffersMade() const { return pool_->Made(); }
    void ResumeStreamThread();

    // Stop, in this order.
    //! Tells the collector to stop collecting and wakes it (42 times, whatever is queued).
    void TerminateReadThread();
    void StrobeReadThread();
    //! True once the collector has ended (it writes the file first); waits up to waitMs.
    bool ReadThreadEnded(uint32_t waitMs);
    //! Sets the acquisition thread's terminate flag; also the completion poll's way to let it
    //! finish its frame early.
    void TerminateStreamThread();
    bool WaitForStreamThread(uint32_t limitMs);
    void FreeStreamThread();
    bool StopWriteThread(uint32_t limitMs);
    bool StopReadThread(uint32_t limitMs);

    //! The No answer at the close question: no file is written for this run. Stops and frees
    //! every thread (each within limitMs, else left behind).
    void Abandon(uint32_t limitMs);

    TReadThread::SaveResult SaveResult() const;
    //! Frames the acquisition thread has attempted so far (read or failed).
    uint32_t FramesAttempted() const;
    //! True while a thread of some earlier run that was left behind is still running: a new
    //! run must not start then, since that thread may still use the board or write a file.
    static bool EarlierThreadsRunning();
    //! Frame buffers made in this run and not yet released.
    size_t LiveBuffers() const { return pool_ ? pool_->Live() : 0; }
    //! True when some thread did not end and was left behind (with what it uses).
    bool Stranded() const { return stranded_; }

    TWriteThread* WriteThread() const { return writeThread_.get(); }
    TReadThread* ReadThread() const { return readThread_.get(); }
    TStreamThread* StreamThread() const { return streamThread_.get(); }

private:
    //! Keeps a thread that would not end, and everything it may reach, alive until the
    //! process ends: freeing any of it could pull memory from under the thread.
    void Strand();

    DeviceLibrary& device_;
    const int32_t deviceIndex_;
    const std::string captureFileName_;
    std::shared_ptr<platform::MessagePort> window_;
    const uint32_t frameLimit_;

    // Declared so that destruction frees the users before what they use.
    std::unique_ptr<CaptureFile> file_;
    bool fileOpenTried_ = false;
    std::unique_ptr<FramePool> pool_;
    std::unique_ptr<TWriteThread> writeThread_;
    std::unique_ptr<TReadThread> readThread_;
    std::unique_ptr<TStreamThread> streamThread_;
    bool stranded_ = false;
};
