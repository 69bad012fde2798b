#pragma once

#include <QString>
#include <QStringList>

//! The log lines of a run as the window writes them, for tests of the window and of the
//! program without one.

//! The start sequence's lines, with the line that reports the input clock.
inline QStringList StartLines(const QString& clockLine) {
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
inline const QStringList kStopLines = {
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
