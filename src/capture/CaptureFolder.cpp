/*
 * Claims a capture file name by creating the file: candidates are opened in turn until an open
 * reports that it made the file, which is then closed and its path returned.
 */
#include "capture/CaptureFolder.h"

#include <stdexcept>
#include <utility>

#include "capture/CaptureFile.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/LocalTime.h"

namespace {

// Enough for any number of runs started within one second; beyond it something else is wrong.
constexpr int kMostNamesTried = 1000;

std::string FailureText(const std::string& folder, const std::string& reason) {
    return "cannot make a new capture file in \"" + folder + "\": " + reason;
}

}  // namespace

CaptureFolder::CaptureFolder(std::string folder) : folder_(std::move(folder)) {}

std::string CaptureFolder::NewCapture(std::chrono::system_clock::time_point start) const {
    const std::string made = platform::MakeFolders(folder_);
    if (!made.empty()) throw std::runtime_error(FailureText(folder_, made));
    const std::string stem =
        platform::JoinPath(folder_, "digirec_" + platform::LocalTimeForFileName(start));
    for (int attempt = 1; attempt <= kMostNamesTried; ++attempt) {
        std::string path = stem;
        // Appended piece by piece: "-" + to_string() draws a false -Wrestrict from g++ 12.
        if (attempt > 1) path.append("-").append(std::to_string(attempt));
        path.append(".bin");
        // A plain File, since CaptureFile's Close() would remove a created file that was never
        // rewritten, and the name with it.
        platform::File file;
        const uint32_t error = file.Open(path);
        // A locked file only means the name is taken, so the next is tried; another error ends the
        // search at once.
        if (error != 0 && error != platform::File::Locked) {
            throw std::runtime_error(FailureText(folder_, CaptureFile::ErrorText(error)));
        }
        // An open also succeeds on an existing file, so only Created() proves the name was free.
        const bool ours = error == 0 && file.Created();
        (void)file.Close();
        if (ours) return path;
    }
    throw std::runtime_error(FailureText(folder_, "every name for this second is taken"));
}
