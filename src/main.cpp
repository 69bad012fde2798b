// digirec: records the digital input stream of a USB digital I/O board into a capture file.

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "console/ConsoleFace.h"
#include "device/DeviceLibraryChoice.h"
#include "device/SimulatedBoardSettings.h"
#include "form/FaceOutcome.h"
#include "platform/DisplayProbe.h"
#include "platform/ProgramArguments.h"
#include "platform/TerminationSignals.h"
#ifdef DIGIREC_QT_FACE
#include "qt/QtFace.h"
#endif
#ifdef DIGIREC_WIN32_FACE
#include "win32/Win32Face.h"
#endif

namespace {

constexpr int kUsageError = 2;

int ReportUsageError(const std::string& message) {
    std::fprintf(stderr, "digirec: %s\n%s", message.c_str(), UsageText().c_str());
    return kUsageError;
}

//! Ends the process. A worker thread that would not end may still be running: then the
//! process ends at once, without running exit handlers under that thread's feet.
int Finish(const FaceOutcome& outcome) {
    if (outcome.threadsLeftRunning) {
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(outcome.status);
    }
    return outcome.status;
}

FaceOutcome RunConsole(DeviceLibraryChoice& device, const std::string& captureFile) {
    platform::UseUtf8Console();
    ConsoleFace face(*device.library, captureFile);
    std::unique_ptr<platform::TerminationSignals> termination;
    try {
        termination =
            std::make_unique<platform::TerminationSignals>([&face] { face.RequestStop(); });
    } catch (const std::runtime_error& error) {
        // Better a signal that ends the process unsaved than one that does nothing at all.
        std::fprintf(stderr, "digirec: %s; they end the run without saving\n", error.what());
    }
    return face.Run(device.error);
}

//! The window where a display can be had, else the console (said in one line).
bool UseWindow(const CommandLine& options) {
    if (options.headless) return false;
#if defined(DIGIREC_WIN32_FACE)
    return true;
#elif defined(DIGIREC_QT_FACE)
    if (platform::DisplayProbe::Available()) return true;
    std::fputs("digirec: no display could be opened; running without a window\n", stderr);
#else
    std::fputs("digirec: built without a window; running on the console\n", stderr);
#endif
    return false;
}

FaceOutcome RunWindow(DeviceLibraryChoice& device, const std::string& captureFile,
                      [[maybe_unused]] char* programName) {
    if (captureFile.empty()) {
        // The window still opens and runs, but its capture cannot be saved: say so now.
        std::fprintf(stderr, "digirec: no CAPTURE_FILE given; the capture will not be saved\n%s",
                     UsageText().c_str());
    }
#if defined(DIGIREC_WIN32_FACE)
    return RunWin32Face(*device.library, device.error, captureFile);
#elif defined(DIGIREC_QT_FACE)
    return RunQtFace(*device.library, device.error, captureFile, programName);
#else
    return RunConsole(device, captureFile);
#endif
}

}  // namespace

int main(int argc, char** argv) {
    platform::TerminationSignals::IgnoreBrokenPipes();
    CommandLine options;
    DeviceLibraryChoice device;
    bool window = false;
    try {
        options = ParseCommandLine(platform::ProgramArguments(argc, argv));
        if (options.help) {
            std::fputs(HelpText(SimulatedBoardSettings::Help()).c_str(), stdout);
            return 0;
        }
        if (options.version) {
            std::puts("digirec " DIGIREC_VERSION);
            return 0;
        }
        window = UseWindow(options);
        if (!window && options.captureFile.empty()) {
            return ReportUsageError(options.headless
                                        ? "--headless needs a CAPTURE_FILE"
                                        : "running without a window needs a CAPTURE_FILE");
        }
        // Before any thread exists, so that every thread inherits it.
        if (!window) platform::TerminationSignals::Block();
        device = DeviceLibraryChoice::Make(options.deviceLibrary, options.simulate);
    } catch (const std::invalid_argument& error) {
        return ReportUsageError(error.what());
    }
    if (!device.error.empty()) std::fprintf(stderr, "digirec: %s\n", device.error.c_str());
    return Finish(window ? RunWindow(device, options.captureFile, argv[0])
                         : RunConsole(device, options.captureFile));
}
