#pragma once

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <system_error>
#include <thread>

#include "FakeControls.h"
#include "form/FormControls.h"
#include "form/TMainForm.h"
#include "support/FakeMessageBoxes.h"
#include "support/ScriptedDevice.h"

//! A folder of its own under the test's temporary folder, removed with everything in it at the
//! end. Its name is random, so that test programs running side by side never share one.
class TempFolder {
public:
    TempFolder() {
        const std::filesystem::path base(::testing::TempDir());
        std::random_device random;
        do {
            path_ = base / ("digirec-form-" + std::to_string(random()));
        } while (!std::filesystem::create_directory(path_));
    }
    ~TempFolder() {
        std::error_code ignored;  // a thread left running may still hold a file there
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

//! A form on a scripted device, with fake controls in the states a window starts with and
//! scripted message boxes. Its runs capture into a fresh folder and end by themselves after
//! kFrameLimit frames, once the test dispatches the limit message.
struct FormHarness {
    static constexpr uint32_t kFrameLimit = 64;

    //! captureName: the capture file in the harness's folder; empty: no capture file given.
    explicit FormHarness(const std::string& captureName = "capture.bin")
        : captureFile(captureName.empty() ? std::string() : folder.File(captureName)) {
        events.Attach(form);
        form.Limits.frameLimit = kFrameLimit;
    }

    //! Runs the event loop (messages, timer, queued user actions) until done() holds; false
    //! if limitMs passed first.
    bool DispatchUntil(const std::function<bool()>& done, int limitMs = 20'000) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            events.DispatchPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    TempFolder folder;
    const std::string captureFile;
    ScriptedDevice device;
    FakeMessageBoxes boxes;
    FakeButton DetectButton{true, true};
    FakeListBox DeviceList;
    FakeButton StartInButton{true, false};  // revealed by the first start without a board
    FakeButton StopButton{false, false};    // never shown; its enabled state is the run's
    std::array<FakeLabel, 6> RepLabel;
    FakeListBox StatusList;
    FakeTimer DTCTime;
    FakeMessageQueue messages;
    FakeEventPump events{messages, DTCTime};
    TMainForm form{device, captureFile,
                   FormControls{DetectButton, DeviceList, StartInButton, StopButton,
                                Pointers(RepLabel), StatusList, DTCTime, boxes, events,
                                messages}};

private:
    static std::array<LabelControl*, 6> Pointers(std::array<FakeLabel, 6>& labels) {
        std::array<LabelControl*, 6> pointers{};
        for (size_t n = 0; n < labels.size(); ++n) pointers[n] = &labels[n];
        return pointers;
    }
};
