#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "device/DeviceLibrary.h"

//! A device library whose answers the test scripts. Every call is recorded by name in the order
//! it arrived (from any thread). Frame reads default to a full frame of a running counter.
class ScriptedDevice : public DeviceLibrary {
public:
    struct Board {
        uint32_t pid = 0;
        std::string name;
        uint32_t reportedNameSize = UINT32_MAX;  //!< What nameSize says; UINT32_MAX: name's size
    };

    //! Called for each frame read with the 0-based read number; fills buffer and bytes.
    using FrameScript =
        std::function<uint32_t(uint32_t read, uint32_t points, uint16_t* buffer, uint32_t* bytes)>;

    uint32_t mask = 1;
    std::map<uint32_t, Board> boards;
    double readHz = 8'000'000.0;
    FrameScript frame;
    //! Runs inside each DIO_Write1, before it answers.
    std::function<void()> onWrite1;
    //! What the calls named here return instead of 0 (frame reads and GetDevices excepted).
    std::map<std::string, uint32_t> failWith;
    std::atomic<uint8_t> inputBit0{0};

    ScriptedDevice() {
        frame = [this](uint32_t, uint32_t points, uint16_t* buffer, uint32_t* bytes) {
            for (uint32_t i = 0; i < points; ++i) buffer[i] = static_cast<uint16_t>(next_++);
            *bytes = 2 * points;
            return 0u;
        };
    }

    uint32_t GetDevices() override {
        Record("GetDevices");
        return mask;
    }
    uint32_t QueryDeviceInfo(uint32_t index, uint32_t* pid, uint32_t* nameSize, char* name,
                             uint32_t*, uint32_t*) override {
        Record("QueryDeviceInfo");
        auto found = boards.find(index);
        Board board = found != boards.end() ? found->second
                                            : Board{0x1234, "Board " + std::to_string(index)};
        *pid = board.pid;
        const size_t copied = std::min<size_t>(board.name.size(), *nameSize);
        std::memcpy(name, board.name.data(), copied);
        *nameSize = board.reportedNameSize != UINT32_MAX ? board.reportedNameSize
                                                         : static_cast<uint32_t>(copied);
        return 0;
    }
    uint32_t DIO_StreamSetClocks(uint32_t, double* read, double*) override {
        *read = readHz;
        return Record("DIO_StreamSetClocks");
    }
    uint32_t DIO_StreamOpen(uint32_t, uint32_t) override { return Record("DIO_StreamOpen"); }
    uint32_t DIO_ConfigureEx(uint32_t, void*, void*, void*) override {
        return Record("DIO_ConfigureEx");
    }
    uint32_t VELMOR_ClearFIFO(uint32_t, uint32_t) override { return Record("VELMOR_ClearFIFO"); }
    uint32_t DIO_StreamFrame(uint32_t, uint32_t points, uint16_t* buffer,
                             uint32_t* bytes) override {
        Record("DIO_StreamFrame");
        return frame(reads_++, points, buffer, bytes);
    }
    uint32_t DIO_Read1(uint32_t, uint32_t, uint8_t* value) override {
        Record("DIO_Read1");
        *value = inputBit0.load();
        return 0;
    }
    uint32_t DIO_Write1(uint32_t, uint32_t bit, uint32_t value) override {
        const uint32_t result = Record("DIO_Write1");
        if (onWrite1) onWrite1();
        if (bit == 8) outputBit8 = value != 0;
        return result;
    }
    uint32_t DIO_StreamClose(uint32_t) override { return Record("DIO_StreamClose"); }

    std::vector<std::string> Calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    size_t CountOf(const std::string& name) const {
        auto calls = Calls();
        return static_cast<size_t>(std::count(calls.begin(), calls.end(), name));
    }
    uint32_t Reads() const { return reads_.load(); }

    std::atomic<bool> outputBit8{false};

private:
    uint32_t Record(const std::string& name) {
        std::lock_guard lock(mutex_);
        calls_.push_back(name);
        const auto scripted = failWith.find(name);
        return scripted == failWith.end() ? 0 : scripted->second;
    }

    mutable std::mutex mutex_;  //!< Protects calls_
    std::vector<std::string> calls_;
    std::atomic<uint32_t> reads_{0};
    uint16_t next_ = 0;  // touched by the one reading thread only
};
