#include "capture/CaptureRun.h"

#include <vector>

CaptureRun::CaptureRun(DeviceLibrary& device, int32_t deviceIndex, std::string captureFileName,
                       std::shared_ptr<platform::MessagePort> window, uint32_t frameLimit,
                       size_t maxBuffers)
    : device_(device),
      deviceIndex_(deviceIndex),
      captureFileName_(std::move(captureFileName)),
      window_(std::move(window)),
      frameLimit_(frameLimit),
      file_(std::make_unique<CaptureFile>()),
      pool_(std::make_unique<FramePool>(FramePoints, maxBuffers)) {}

CaptureRun::~CaptureRun() {
    if (stranded_) Strand();
}

uint32_t CaptureRun::OpenCaptureFile() {
    fileOpenTried_ = true;
    return file_->Open(captureFileName_);
}

void CaptureRun::CreateWriteThread() {
    writeThread_ = std::make_unique<TWriteThread>(*pool_, window_);
    writeThread_->Resume();
}

void CaptureRun::CreateReadThread() {
    if (!fileOpenTried_) OpenCaptureFile();
    readThread_ = std::make_unique<TReadThread>(*pool_, device_, deviceIndex_, *file_, window_);
    readThread_->SaveToFile = true;
    readThread_->Resume();
}

void CaptureRun::CreateStreamThread() {
    streamThread_ = std::make_unique<TStreamThread>(device_, deviceIndex_, *writeThread_,
                                                    *readThread_, *pool_, window_, frameLimit_);
}

CaptureRun::Stock CaptureRun::WaitForBuffers(uint32_t limitMs) {
    if (writeThread_->WaitUntilStocked(limitMs)) return Stock::Ready;
    return writeThread_->OutOfMemory() ? Stock::OutOfMemory : Stock::TimedOut;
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
    // Nothing is written for this run: a file that it made goes again.
    if (!stranded_) file_->Close();
}

TReadThread::SaveResult CaptureRun::SaveResult() const {
    return readThread_ ? readThread_->Result() : TReadThread::SaveResult::NotSaved;
}

uint32_t CaptureRun::FramesAttempted() const {
    return streamThread_ ? streamThread_->Attempted() : 0;
}

namespace {

//! What a run left behind when one of its threads would not end (see Strand()).
struct Leftovers {
    std::unique_ptr<CaptureFile> file;
    std::unique_ptr<FramePool> pool;
    std::unique_ptr<TWriteThread> writeThread;
    std::unique_ptr<TReadThread> readThread;
    std::unique_ptr<TStreamThread> streamThread;

    bool Running() const {
        const auto running = [](const platform::Thread* thread) {
            return thread != nullptr && thread->Started() && !thread->Ended();
        };
        return running(writeThread.get()) || running(readThread.get()) ||
               running(streamThread.get());
    }
};

std::vector<Leftovers>& Kept() {
    // Never destroyed, since that would wait for the stuck thread. Held from a static rather
    // than simply leaked, so that leak checkers see them as the deliberate keep-alive they are.
    static auto* const kept = new std::vector<Leftovers>();
    return *kept;
}

}  // namespace

bool CaptureRun::EarlierThreadsRunning() {
    for (const Leftovers& leftovers : Kept()) {
        if (leftovers.Running()) return true;
    }
    return false;
}

void CaptureRun::Strand() {
    // Kept, never freed, for as long as the process lives (see the declaration).
    Kept().push_back({std::move(file_), std::move(pool_), std::move(writeThread_),
                      std::move(readThread_), std::move(streamThread_)});
}
