// digirec: records the digital input stream of a USB digital I/O board into a capture file.

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "Application.h"
#include "CommandLine.h"
#include "DeviceLibraryChoice.h"
#include "MainUnit.h"
#include "QtMessageBoxes.h"
#include "device/SimulatedBoardSettings.h"

namespace {

constexpr int kUsageError = 2;

int ReportUsageError(const std::string& message) {
    std::fprintf(stderr, "digirec: %s\n%s", message.c_str(), UsageText().c_str());
    return kUsageError;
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
    return Application::exec();
}

}  // namespace

int main(int argc, char** argv) {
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
        if (options.headless) return ReportUsageError("--headless is not available yet");
        device = DeviceLibraryChoice::FromCommandLine(options);
    } catch (const std::invalid_argument& error) {
        return ReportUsageError(error.what());
    }
    if (!device.error.empty()) std::fprintf(stderr, "digirec: %s\n", device.error.c_str());
    return RunWindow(options, device, argv[0]);
}
