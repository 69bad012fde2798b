#pragma once

#include <chrono>
#include <string>

//! A folder that every run writes a capture file of its own into, named by the run's start
//! time ("digirec_2026-12-16_17-40-05.bin"), so that no run ever overwrites an earlier capture:
//! what a start from the desktop's menu needs, where there is no path to give.
class CaptureFolder {
public:
    explicit CaptureFolder(std::string folder);

    //! Makes the folder where it is missing and claims a new, empty capture file in it for a
    //! run started at start: named by that time, with "-2", "-3" ... added while that name is
    //! taken (two runs in one second, another program's file). The file is created there and
    //! then, so that no other run takes the same name. Returns its path; throws
    //! std::runtime_error saying why no file could be made.
    std::string NewCapture(std::chrono::system_clock::time_point start) const;

    const std::string& Folder() const { return folder_; }

private:
    std::string folder_;
};
