#pragma once

#include <string>

#include "capture/RunOptions.h"
#include "form/FaceOutcome.h"

class DeviceLibrary;
namespace platform {
class TerminationSignals;
}

//! The Qt face: the program's window on a display. Runs the start-up and then the event loop
//! until the window is closed. deviceError: why the requested device library could not be
//! used (empty when it could), for the log. termination (may be null): the watcher of
//! termination requests, told what the start-up waits for and then handed to the window.
FaceOutcome RunQtFace(DeviceLibrary& library, const std::string& deviceError,
                      const std::string& captureFile, const RunOptions& options, char* programName,
                      platform::TerminationSignals* termination);
