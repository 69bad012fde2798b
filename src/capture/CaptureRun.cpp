#include "capture/CaptureRun.h"

#include <vector>

CaptureRun::CaptureRun(DeviceLibrary& device, int32_t deviceIndex, std::string captureFileName,
                       std::shared_ptr<platform::MessagePort> window, uint32_t frameLimit)
    : device_(device),
      deviceIndex_(deviceIndex),
      captureFileName_(std::move(captureFileName)),
      window_(std::move(window)),
      frameLimit_(frameLimit),
      pool_(std::make_unique<FramePool>()) {}

CaptureRun::~CaptureRun() {
    if (stranded_) Strand();
}

void CaptureRun::CreateWriteThread() {
    writeThread_ = std::make_unique<TWriteThread>(*pool_, window_);
    writeThread_->Resume();
}

void CaptureRun::CreateReadThread() {
    readThread_ = std::make_unique<TReadThread>(*pool_, device_, deviceIndex_, captureFileName_,
                                                window_);
    readThread_->SaveToFile = true;
    readThread_->Resume();
}

void CaptureRun::CreateStreamThread() {
    streamThread_ = std::make_unique<TStreamThread>(device_, deviceIndex_, *writeThread_,
                                                    *readThread_, *pool_, window_, frameLimit_);
}

bool CaptureRun::WaitForBuffers(uint32_t limitMs) {
    return writeThread_->WaitUntilStocked(limitMs);
}

void CaptureRun::ResumeStreamThread() { streamThread_->Resume(); }

void CaptureRun::TerminateReadThread() { readThread_->Terminate(); }

void CaptureRun::StrobeReadThread() { readThread_->Strobe(42); }

bool CaptureRun::ReadThreadEnded(uint32_t waitMs) { return readThread_->WaitForEnd(waitMs); }

void CaptureRun::TerminateStreamThread() {
    if (streamThread_) streamThread_->Terminate();
}

bool CaptureRun::WaitForStreamThread(uint32_t limitMs) {
    if (streamThread_->WaitForEnd(limitMs)) return true;
    stranded_ = true;
    return false;
}

void CaptureRun::FreeStreamThread() {
    if (!stranded_) streamThread_.reset();
}

bool CaptureRun::StopWriteThread(uint32_t limitMs) {
    writeThread_->Terminate();
    writeThread_->FreeSlots.Release();
    if (!writeThread_->WaitForEnd(limitMs)) stranded_ = true;
    if (stranded_) return !writeThread_->Started() || writeThread_->Ended();
    writeThread_.reset();
    return true;
}

bool CaptureRun::StopReadThread(uint32_t limitMs) {
    readThread_->Terminate();
    readThread_->Strobe(1);
    if (!readThread_->WaitForEnd(limitMs)) stranded_ = true;
    if (stranded_) return readThread_->Ended();
    return true;  // freed with the run, after its result has been read
}

void CaptureRun::Abandon(uint32_t limitMs) {
    if (readThread_) {
        readThread_->SaveToFile = false;
        TerminateReadThread();
        StrobeReadThread();
        if (!readThread_->WaitForEnd(limitMs)) stranded_ = true;
    }
    if (streamThread_) {
        // Never resumed, it has nothing to wait for.
        TerminateStreamThread();
        if (!streamThread_->Started()) streamThread_.reset();
        else if (WaitForStreamThread(limitMs)) FreeStreamThread();
    }
    if (writeThread_) StopWriteThread(limitMs);
    if (readThread_) StopReadThread(limitMs);
}

TReadThread::SaveResult CaptureRun::SaveResult() const {
    return readThread_ ? readThread_->Result() : TReadThread::SaveResult::NotSaved;
}

void CaptureRun::Strand() {
    // Kept, never freed, for as long as the process lives (see the declaration). Held from a
    // static rather than simply leaked, so that leak checkers see them as the deliberate
    // keep-alive they are; never destroyed, since that would wait for the stuck thread.
    struct Leftovers {
        std::unique_ptr<FramePool> pool;
        std::unique_ptr<TWriteThread> writeThread;
        std::unique_ptr<TReadThread> readThread;
        std::unique_ptr<TStreamThread> streamThread;
    };
    static auto* const kept = new std::vector<Leftovers>();
    kept->push_back({std::move(pool_), std::move(writeThread_), std::move(readThread_),
                     std::move(streamThread_)});
}
