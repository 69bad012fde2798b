#include "qt/QtFace.h"

#include "capture/Messages.h"
#include "form/TMainForm.h"
#include "platform/TerminationSignals.h"
#include "qt/Application.h"
#include "qt/MainWindow.h"
#include "qt/QtMessageBoxes.h"

FaceOutcome RunQtFace(DeviceLibrary& library, const std::string& deviceError,
                      const std::string& captureFile, const RunOptions& options, char* programName,
                      platform::TerminationSignals* termination) {
    // The command line is ours alone; Qt takes its own settings from the environment
    // (QT_QPA_PLATFORM, DISPLAY), so a capture path can never be mistaken for a Qt option.
    int qtArgc = 1;
    char* qtArgv[] = {programName, nullptr};
    QtMessageBoxes boxes;
    Application application(qtArgc, qtArgv, boxes);
    MainWindow window(library, captureFile, boxes);
    TMainForm& form = window.Form();
    form.Options = options;
    form.Termination = termination;
    form.FailedStartBoxes = true;
    if (!deviceError.empty()) form.LibraryFailed(deviceError);
    form.Guarded([&] { form.FormCreate(); });
    window.show();
    // A terminal's Ctrl+C, or a remote session that drops, saves the run as closing the window
    // and answering Yes would.
    if (termination) termination->Forward([port = form.Port()] { port->Post(UM_TERMINATE, 0, 0); });
    // Once the window shows, and a termination request would reach it: a box waits for an OK.
    form.Guarded([&] { form.FormShown(); });
    const int status = Application::exec();
    return {status, form.ThreadsLeftRunning()};
}
