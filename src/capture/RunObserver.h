#pragma once

#include <cstdint>
#include <string>

//! What the caller of a capture run hears while the run starts and stops (CaptureRun::Start
//! and Stop call it on the caller's thread): each step as it begins, so that the caller can
//! log it, and control while the stop waits, so that the caller can keep its messages flowing.
class RunObserver {
public:
    //! The steps of a run's start and stop, in the order they are taken.
    enum class Step {
        // Start.
        SettingClocks,
        OpeningStream,
        CreatingWriteThread,
        CreatingReadThread,
        CreatingStreamThread,
        WaitingForBuffers,
        BuffersReady,
        ResumingStreamThread,
        StreamThreadResumed,
        // Stop.
        PreflushingReadThread,
        TerminatingReadThread,
        StrobingReadThread,
        WaitingForReadThread,
        ReadThreadFlushed,
        StoppingStreamThread,
        TerminatingStreamThread,
        WaitingForStreamThread,
        FreeingStreamThread,
        StoppingClocks,
        ClosingStream,
        StoppingWriteThread,
        StoppingReadThread,
    };

    //! The run's three worker threads.
    enum class Worker { Write, Read, Stream };

    virtual ~RunObserver() = default;

    virtual void OnStep(Step step) = 0;
    //! The input clock the board reports, right after SettingClocks; 0: an external clock.
    virtual void OnInputClock(double readHz) = 0;
    //! Called again and again while the stop waits for the collector to write the file, and
    //! once more after it has ended: the caller handles the workers' messages meanwhile.
    virtual void WhileWaiting() = 0;
    //! A worker did not end within limitMs of being told to; it is left running.
    virtual void OnLeftRunning(Worker worker, uint32_t limitMs) = 0;
    //! The collector wrote nothing for stallMs; the stop goes on without it.
    virtual void OnCollectorStalled(uint32_t stallMs) = 0;
    //! A worker ended by an error that escaped it.
    virtual void OnWorkerFailed(Worker worker, const std::string& reason) = 0;
    //! A device call whose result the run depends on failed with code.
    virtual void OnDeviceCallFailed(const std::string& function, uint32_t code) = 0;

protected:
    RunObserver() = default;
    RunObserver(const RunObserver&) = default;
    RunObserver& operator=(const RunObserver&) = default;
};
