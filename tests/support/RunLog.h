#pragma once

#include <string>
#include <vector>

//! The log lines of a run as the form writes them, for tests of the form and of the program.

//! The start sequence's lines, with the line that reports the input clock.
inline std::vector<std::string> StartLines(const std::string& clockLine) {
    return {"Starting...",
            "Setting Clocks",
            clockLine,
            "StreamOpen",
            "Creating Write Thread",
            "Creating Read Thread",
            "Creating \"Stream\" Thread",
            "Waiting for Write Thread to allocate buffers",
            "Done Waiting for Write Thread to allocate buffers",
            "Resuming StreamThread",
            "Done Resuming StreamThread",
            "Started DTC Poll",
            "Started."};
}

//! The stop sequence's sixteen lines.
inline const std::vector<std::string> kStopLines = {
    "Stopping...",
    "Stopped DTC poll...",
    "Preflushing read thread...",
    "Terminating read thread...",
    "Strobing read thread...",
    "Waiting for read thread to flush...",
    "Preflushed read thread.",
    "Stopping stream thread...",
    "Terminating stream thread...",
    "Waiting for stream thread to close...",
    "Freeing stream thread...",
    "Stopping clocks...",
    "Closing stream process...",
    "Stopping write thread...",
    "Stopping read thread...",
    "Stopped.",
};
