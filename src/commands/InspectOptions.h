#pragma once

#include <cstdint>
#include <optional>
#include <string>

//! What `digirec inspect` is asked to look at and to write.
struct InspectOptions {
    static constexpr int DefaultWidth = 1600;

    std::string captureFile;             //!< The capture file; its sidecar is CAPTURE_FILE.json
    std::optional<uint64_t> start;       //!< --start SAMPLE: the first sample looked at
    std::optional<uint64_t> count;       //!< --count N: how many samples
    std::string channels;                //!< --channels LIST, as given
    bool json = false;                   //!< --json: one JSON document rather than the table
    std::optional<double> sampleRateHz;  //!< --samplerate HZ: needed without a sidecar
    std::string pngFile;                 //!< --png OUT.png; empty: no picture
    int width = DefaultWidth;            //!< --width W: the picture's width in pixels
    bool index = false;                  //!< --index: make the summaries again first
};
