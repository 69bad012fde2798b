// digirec: records the digital input stream of a USB digital I/O board into a capture file.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "capture/RunOptions.h"
#include "cli/BoardListing.h"
#include "cli/CommandLine.h"
#include "commands/ConvertCommand.h"
#include "commands/ExportCommand.h"
#include "commands/InspectCommand.h"
#include "commands/VerifyCommand.h"
#include "console/ConsoleFace.h"
#include "device/DeviceLibraryChoice.h"
#include "device/SimulatedBoardSettings.h"
#include "form/FaceOutcome.h"
#include "platform/DisplayProbe.h"
#include "platform/Folders.h"
#include "platform/ProgramArguments.h"
#include "platform/TerminationSignals.h"
#include "platform/Utf8Console.h"
#include "program/ProgramVersion.h"
#ifdef DIGIREC_QT_FACE
#include "qt/QtFace.h"
#endif
#ifdef DIGIREC_WIN32_FACE
#include "win32/Win32Face.h"
#endif

namespace {

constexpr int kUsageError = 2;

int ReportUsageError(const std::string& message,
                     CommandLine::Command command = CommandLine::Command::Record) {
    std::fprintf(stderr, "digirec: %s\n%s", message.c_str(), UsageText(command).c_str());
    return kUsageError;
}

//! Ends the process. A worker thread that would not end may still be running: then the
//! process ends at once, without running exit handlers under that thread's feet (the console
//! gets its code page back first, as it would from the destructor).
int Finish(const FaceOutcome& outcome, platform::Utf8Console& console) {
    if (outcome.threadsLeftRunning) {
        std::fflush(stdout);
        std::fflush(stderr);
        console.Restore();
        std::_Exit(outcome.status);
    }
    return outcome.status;
}

FaceOutcome RunConsole(DeviceLibraryChoice& device, const std::string& captureFile,
                       const RunOptions& runOptions, platform::TerminationSignals* termination) {
    ConsoleFace face(*device.library, captureFile, runOptions, termination);
    return face.Run(device.error);
}

//! The capture folder a run takes when it names none: digirec in the user's documents folder;
//! empty when the system cannot say where that is.
std::string DefaultCaptureFolder() {
    const std::string documents = platform::DocumentsFolder();
    return documents.empty() ? documents : platform::JoinPath(documents, "digirec");
}

//! The folder --capture-dir gives, its default where it names none; empty without the option.
//! Throws std::invalid_argument when the default cannot be found.
std::string CaptureFolderOf(const CommandLine& options) {
    if (!options.captureDir) return std::string();
    if (!options.captureDir->empty()) return *options.captureDir;
    std::string folder = DefaultCaptureFolder();
    if (folder.empty()) {
        throw std::invalid_argument(
            "--capture-dir: the user's documents folder is unknown; "
            "give the folder (--capture-dir DIR)");
    }
    return folder;
}

//! How runs are made and described, from the command line and the device library chosen.
RunOptions RunOptionsOf(const CommandLine& options, const DeviceLibraryChoice& device) {
    RunOptions run;
    run.sidecar = !options.noSidecar;
    run.stream = options.stream;
    run.compress = options.compress;
    run.syncSeconds = options.syncSeconds;
    run.split.bytes = options.splitBytes;
    run.split.ms = options.splitMs;
    run.split.keep = options.keep;
    run.split.keepFreeBytes = options.keepFreeBytes;
    run.frameLimit = options.frameLimit;
    run.sampleLimit = options.samples;
    run.timeLimitMs = options.timeMs;
    run.trigger.start = options.trigger;
    run.trigger.stop = options.stopTrigger;
    run.trigger.preSamples = options.preTriggerSamples;
    run.trigger.preMs = options.preTriggerMs;
    run.trigger.rearm = options.rearm;
    run.board = options.board;
    run.quiet = options.quiet;
    run.events = options.events;
    run.simulated = device.simulated;
    run.deviceLibrary = device.libraryPath;
    run.simulationSettings = options.simulate;
    run.captureFolder = CaptureFolderOf(options);
    return run;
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
                      const RunOptions& runOptions, [[maybe_unused]] char* programName,
                      platform::TerminationSignals* termination) {
    if (captureFile.empty() && runOptions.captureFolder.empty()) {
        // No documents folder to record into: the window still opens and runs, but its
        // capture cannot be saved; say so now.
        std::fprintf(stderr, "digirec: no CAPTURE_FILE given; the capture will not be saved\n%s",
                     UsageText().c_str());
    }
#if defined(DIGIREC_WIN32_FACE)
    return RunWin32Face(*device.library, device.error, captureFile, runOptions, termination);
#elif defined(DIGIREC_QT_FACE)
    return RunQtFace(*device.library, device.error, captureFile, runOptions, programName,
                     termination);
#else
    return RunConsole(device, captureFile, runOptions, termination);
#endif
}

//! --list: the boards present on standard output; 2 when there is none.
int ListBoards(DeviceLibraryChoice& device, bool json) {
    const std::string text = BoardListing::Text(*device.library, json);
    std::fputs(text.c_str(), stdout);
    if (text.empty() || text == "[]\n") {
        std::fputs("digirec: no board present\n", stderr);
        return kUsageError;
    }
    return 0;
}

//! What loading the board's library waits for, as a termination request then says it.
std::string LoadingText(const CommandLine& options) {
    if (options.deviceLibrary.empty()) return "the board's library to load";
    return "the device library \"" + options.deviceLibrary + "\" to load";
}

//! The capture run: the window or the console, on the board the options choose.
int Record(const CommandLine& options, char* programName, platform::Utf8Console& console) {
    DeviceLibraryChoice device;
    RunOptions runOptions;
    bool window = false;
    std::unique_ptr<platform::TerminationSignals> termination;
    try {
        window = !options.list && UseWindow(options);
        if (!window && !options.list && options.captureFile.empty() && !options.captureDir) {
            return ReportUsageError(options.headless
                                        ? "--headless needs a CAPTURE_FILE"
                                        : "running without a window needs a CAPTURE_FILE");
        }
        // Before any thread exists (the window toolkit's too), so that every thread inherits it.
        platform::TerminationSignals::Block();
        // Heard from here on: loading a library (a named pipe blocks its open for ever) or a
        // board list that hangs must not make the program deaf to Ctrl+C.
        termination = platform::TerminationSignals::WatchOrSay(LoadingText(options));
        device = DeviceLibraryChoice::Make(options.deviceLibrary, options.simulate);
        if (termination) termination->WaitingFor("the start-up");
        if (!device.error.empty()) std::fprintf(stderr, "digirec: %s\n", device.error.c_str());
        if (!device.note.empty()) std::fprintf(stderr, "digirec: %s\n", device.note.c_str());
        if (options.list) return ListBoards(device, options.json);
        if (options.board) BoardListing::CheckPresent(*device.library, *options.board);
        runOptions = RunOptionsOf(options, device);
        // A window started without a capture path (a double-click, a shortcut without
        // arguments) records into the default capture folder, as --capture-dir alone does: a
        // window that ran for minutes and saved nothing lost a capture its user expected.
        if (window && options.captureFile.empty() && !options.captureDir) {
            runOptions.captureFolder = DefaultCaptureFolder();
        }
    } catch (const std::invalid_argument& error) {
        return ReportUsageError(error.what());
    }
    return Finish(
        window ? RunWindow(device, options.captureFile, runOptions, programName, termination.get())
               : RunConsole(device, options.captureFile, runOptions, termination.get()),
        console);
}

}  // namespace

int main(int argc, char** argv) {
    // Before the first line, whichever it is: the lines name paths and boards in UTF-8.
    platform::Utf8Console console;
    platform::TerminationSignals::IgnoreBrokenPipes();
    const std::vector<std::string> arguments = platform::ProgramArguments(argc, argv);
    CommandLine options;
    try {
        options = ParseCommandLine(arguments);
    } catch (const std::invalid_argument& error) {
        return ReportUsageError(error.what(), ChosenCommand(arguments));
    }
    if (options.help || options.command == CommandLine::Command::Help) {
        const CommandLine::Command topic =
            options.command == CommandLine::Command::Help ? options.helpTopic : options.command;
        std::fputs(HelpFor(topic, SimulatedBoardSettings::Help()).c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::puts(VersionLine().c_str());
        return 0;
    }
    switch (options.command) {
        case CommandLine::Command::Verify:
            return VerifyCommand::Run(options.verify);
        case CommandLine::Command::Export:
            return ExportCommand::Run(options.exportOptions);
        case CommandLine::Command::Inspect:
            return InspectCommand::Run(options.inspect);
        case CommandLine::Command::Compress:
        case CommandLine::Command::Decompress:
            return ConvertCommand::Run(options.convert);
        case CommandLine::Command::Help:
        case CommandLine::Command::Record:
            break;
    }
    return Record(options, argv[0], console);
}
