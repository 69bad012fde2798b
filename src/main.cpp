// digirec: records the digital input stream of a USB digital I/O board into a capture file.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Application.h"
#include "CommandLine.h"
#include "ConsoleMessageBoxes.h"
#include "DeviceLibraryChoice.h"
#include "HeadlessConsole.h"
#include "MainUnit.h"
#include "QtMessageBoxes.h"
#include "TerminationSignals.h"
#include "device/SimulatedBoardSettings.h"

namespace {

constexpr int kUsageError = 2;

int ReportUsageError(const std::string& message) {
    std::fprintf(stderr, "digirec: %s\n%s", message.c_str(), UsageText().c_str());
    return kUsageError;
}

//! Ends the process. A worker thread that would not end may still be running: then the
//! process ends at once, without running exit handlers under that thread's feet.
int Finish(const TMainForm& form, int status) {
    if (form.ThreadsLeftRunning()) {
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(status);
    }
    return status;
}

int RunWindow(const CommandLine& options, DeviceLibraryChoice& device, char* programName) {
    // The command line is ours alone; Qt takes its own settings from the environment
    // (QT_QPA_PLATFORM, DISPLAY), so a capture path can never be mistaken for a Qt option.
    int qtArgc = 1;
    char* qtArgv[] = {programName, nullptr};
    QtMessageBoxes boxes;
    Application application(qtArgc, qtArgv, boxes);
    TMainForm form(*device.library, options.captureFile, boxes);
    if (!device.error.empty()) form.LogStatus(QString::fromStdString(device.error));
    application.Guard([&] { form.FormCreate(); });
    form.show();
    const int status = Application::exec();
    return Finish(form, status);
}

int RunHeadless(const CommandLine& options, DeviceLibraryChoice& device, char* programName) {
    // No display is needed, nor looked for: the window exists, unseen, so that the run is
    // exactly the one the window would make.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    char* qtArgv[] = {programName, nullptr};
    ConsoleMessageBoxes boxes;
    Application application(qtArgc, qtArgv, boxes);
    TMainForm form(*device.library, options.captureFile, boxes);
    form.RunWithoutCaptureFile = false;
    HeadlessConsole console(form);
    std::unique_ptr<TerminationSignals> termination;
    try {
        termination = std::make_unique<TerminationSignals>();
        QObject::connect(termination.get(), &TerminationSignals::received, &console,
                         &HeadlessConsole::Terminate);
    } catch (const std::runtime_error& error) {
        // Better a signal that ends the process unsaved than one that does nothing at all.
        TerminationSignals::Unblock();
        std::fprintf(stderr,
                     "digirec: %s; SIGINT, SIGTERM and SIGHUP end the run without saving\n",
                     error.what());
    }
    if (!device.error.empty()) form.LogStatus(QString::fromStdString(device.error));
    application.Guard([&] { form.FormCreate(); });
    if (!form.RunInProgress()) {
        // No board to run on, or a run that could not start and has stopped already.
        if (form.DeviceIndex == -1) std::fputs("digirec: no board present\n", stderr);
        return Finish(form, console.Status());
    }
    Application::exec();
    return Finish(form, console.Status());
}

}  // namespace

int main(int argc, char** argv) {
    TerminationSignals::IgnoreBrokenPipes();
    CommandLine options;
    DeviceLibraryChoice device;
    try {
        options = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
        if (options.help) {
            std::fputs(HelpText(SimulatedBoardSettings::Help()).c_str(), stdout);
            return 0;
        }
        if (options.version) {
            std::puts("digirec " DIGIREC_VERSION);
            return 0;
        }
        if (options.headless && options.captureFile.empty()) {
            return ReportUsageError("--headless needs a CAPTURE_FILE");
        }
        // Before any thread exists, so that every thread inherits it.
        if (options.headless) TerminationSignals::Block();
        device = DeviceLibraryChoice::FromCommandLine(options);
    } catch (const std::invalid_argument& error) {
        return ReportUsageError(error.what());
    }
    if (!device.error.empty()) std::fprintf(stderr, "digirec: %s\n", device.error.c_str());
    if (options.captureFile.empty()) {
        // The window still opens and runs, but its capture cannot be saved: say so now.
        std::fprintf(stderr, "digirec: no CAPTURE_FILE given; the capture will not be saved\n%s",
                     UsageText().c_str());
    }
    return options.headless ? RunHeadless(options, device, argv[0])
                            : RunWindow(options, device, argv[0]);
}
