#pragma once

#include <cstdint>
#include <string>

//! What the caller of a capture run hears while the run starts and stops (RunSession and
//! CaptureRun call it on the caller's thread): each step as it begins, so that the caller can
//! log it, control while the stop waits, so that the caller can keep its messages flowing, and
//! what became of the capture and its sidecar.
class RunObserver {
public:
    //! The steps of a run's start and stop, in the order they are taken.
    enum class Step {
        // Start.
        SettingClocks,
        OpeningStream,
        CreatingAllocator,
        CreatingCollector,
        CreatingAcquisition,
        WaitingForBuffers,
        BuffersReady,
        ResumingAcquisition,
        AcquisitionResumed,
        // Stop.
        PreflushingCollector,
        TerminatingCollector,
        StrobingCollector,
        WaitingForCollector,
        CollectorFlushed,
        StoppingAcquisition,
        TerminatingAcquisition,
        WaitingForAcquisition,
        FreeingAcquisition,
        StoppingClocks,
        ClosingStream,
        StoppingAllocator,
        StoppingCollector,
    };

    //! The run's three worker threads.
    enum class Worker { Allocator, Collector, Acquisition };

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

    // What a session's stop finds out about the capture (RunSession). Only a session calls
    // them, so an observer of a bare CaptureRun (a test, a benchmark) need not hear them.

    //! A frame read never returned: the board stopped delivering at sinceUtc, after framesRead.
    virtual void OnBoardStalled(const std::string& /*sinceUtc*/, uint64_t /*framesRead*/) {}
    //! The collector was given up on but lives on: it may yet finish the file.
    virtual void OnCollectorStillWriting() {}
    //! The capture was not saved, and no save failure has said why.
    virtual void OnCaptureNotSaved() {}
    //! The sidecar at path could not be written (problem says why); none is left there.
    virtual void OnSidecarNotWritten(const std::string& /*path*/, const std::string& /*problem*/) {}
    //! An earlier capture's sidecar at path, which no longer describes the file, stays there.
    virtual void OnSidecarNotRemoved(const std::string& /*path*/, uint32_t /*error*/) {}
    //! The capture's summary (path) could not be written or an earlier one removed.
    virtual void OnSummaryProblem(const std::string& /*path*/, const std::string& /*problem*/) {}
    //! A run in segments: something of its description could not be written at the stop.
    virtual void OnSegmentProblem(const std::string& /*text*/) {}

protected:
    RunObserver() = default;
    RunObserver(const RunObserver&) = default;
    RunObserver& operator=(const RunObserver&) = default;
};
