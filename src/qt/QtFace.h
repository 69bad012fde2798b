#pragma once

#include <string>

#include "form/FaceOutcome.h"
#include "form/RunOptions.h"

class DeviceLibrary;

//! The Qt face: the program's window on a display. Runs the start-up and then the event loop
//! until the window is closed. deviceError: why the requested device library could not be
//! used (empty when it could), for the log.
FaceOutcome RunQtFace(DeviceLibrary& library, const std::string& deviceError,
                      const std::string& captureFile, const RunOptions& options,
                      char* programName);
