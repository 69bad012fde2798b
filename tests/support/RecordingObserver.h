#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "capture/RunObserver.h"

//! Hears a run's start and stop and keeps what it heard, for tests that drive a CaptureRun
//! without a form. It has no messages of its own to dispatch while the stop waits.
class RecordingObserver : public RunObserver {
public:
    std::vector<Step> steps;
    double inputClock = -1.0;
    //! Everything else the run said, as text: "left running", "stalled", "failed", ...
    std::vector<std::string> problems;

    void OnStep(Step step) override { steps.push_back(step); }
    void OnInputClock(double readHz) override { inputClock = readHz; }
    void WhileWaiting() override {}
    void OnLeftRunning(Worker worker, uint32_t limitMs) override {
        problems.push_back("left running " + std::to_string(static_cast<int>(worker)) + " after " +
                           std::to_string(limitMs) + " ms");
    }
    void OnCollectorStalled(uint32_t stallMs) override {
        problems.push_back("stalled " + std::to_string(stallMs) + " ms");
    }
    void OnWorkerFailed(Worker worker, const std::string& reason) override {
        problems.push_back("failed " + std::to_string(static_cast<int>(worker)) + ": " + reason);
    }
    void OnDeviceCallFailed(const std::string& function, uint32_t code) override {
        problems.push_back(function + " " + std::to_string(code));
    }
};
