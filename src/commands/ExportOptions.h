#pragma once

#include <cstdint>
#include <optional>
#include <string>

//! What `digirec export` is asked to write.
struct ExportOptions {
    std::string captureFile;             //!< The capture file; its sidecar is CAPTURE_FILE.json
    std::string vcdFile;                 //!< --vcd OUT.vcd; empty: no VCD
    std::string srFile;                  //!< --sr OUT.sr; empty: no sigrok session
    bool bus = false;                    //!< --bus: a 16-bit vector beside the 16 wires (VCD)
    std::optional<uint64_t> start;       //!< --start SAMPLE: the first sample exported
    std::optional<uint64_t> count;       //!< --count N: how many samples
    std::string channels;                //!< --channels LIST (e.g. "0-7" or "0,3,8-15"), as given
    std::optional<double> sampleRateHz;  //!< --samplerate HZ: needed without a sidecar
};
