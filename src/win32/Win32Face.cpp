#include "win32/Win32Face.h"

#include "capture/Messages.h"
#include "form/TMainForm.h"
#include "platform/TerminationSignals.h"
#include "win32/Win32MainWindow.h"
#include "win32/Win32MessageBoxes.h"

FaceOutcome RunWin32Face(DeviceLibrary& library, const std::string& deviceError,
                         const std::string& captureFile, const RunOptions& options,
                         platform::TerminationSignals* termination) {
    Win32MessageBoxes boxes;
    Win32MainWindow window(library, captureFile, boxes);
    TMainForm& form = window.Form();
    form.Options = options;
    form.Termination = termination;
    form.FailedStartBoxes = true;
    if (!deviceError.empty()) form.LibraryFailed(deviceError);
    // Before the window first shows, as the form asks: the user sees the run already going.
    form.Guarded([&] { form.FormCreate(); });
    // As the process was started: normal, minimised or maximised.
    window.Show(SW_SHOWDEFAULT);
    // Started from a console: Ctrl+C, Ctrl+Break or closing the console save the run as
    // closing the window and answering Yes would.
    if (termination) termination->Forward([port = form.Port()] { port->Post(UM_TERMINATE, 0, 0); });
    // Once the window shows, and a termination request would reach it: a box waits for an OK.
    form.Guarded([&] { form.FormShown(); });
    const int status = window.RunMessageLoop();
    return {status, form.ThreadsLeftRunning()};
}
