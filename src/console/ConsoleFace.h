#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <string>

#include "capture/RunOptions.h"
#include "console/ConsoleButton.h"
#include "console/ConsoleListBox.h"
#include "console/ConsoleMessageBoxes.h"
#include "console/ConsoleReportLine.h"
#include "console/ConsoleReports.h"
#include "console/ConsoleTimer.h"
#include "form/EventPump.h"
#include "form/FaceOutcome.h"
#include "platform/MessageQueue.h"

class DeviceLibrary;
class TMainForm;
namespace platform {
class TerminationSignals;
}

//! The console face: the program without a window, for scripts and servers. The form's log
//! goes to standard output line by line, the report lines to standard error (ConsoleReports),
//! and its own small loop runs the 100 ms timer and the workers' messages until the run has
//! stopped. A termination request (SIGINT, SIGTERM, SIGHUP; Ctrl+C, Ctrl+Break or closing the
//! console on Windows) acts as closing the window and answering Yes.
class ConsoleFace : private EventPump {
public:
    //! The exit statuses of a run without a window.
    enum ExitStatus : int { kSaved = 0, kNotSaved = 1, kUsageOrNoBoard = 2, kSavedWithLosses = 3 };

    //! termination (may be null): the watcher of termination requests, told what the start-up
    //! waits for and then handed to the loop.
    ConsoleFace(DeviceLibrary& library, std::string captureFile, const RunOptions& options = {},
                platform::TerminationSignals* termination = nullptr);
    ~ConsoleFace() override;
    ConsoleFace(const ConsoleFace&) = delete;
    ConsoleFace& operator=(const ConsoleFace&) = delete;

    //! Start-up and the run; deviceError: why the requested device library could not be used
    //! (empty when it could), for the log.
    FaceOutcome Run(const std::string& deviceError);

    //! A termination request; any thread may call it.
    void RequestStop();

private:
    void DispatchPending() override;
    int Status() const;
    //! The run's closing lines on standard error.
    void PrintSummary() const;
    //! What became of the capture path of a run that did not start.
    std::string UntouchedText() const;

    ConsoleButton detectButton_{true, true};
    ConsoleListBox deviceList_;
    ConsoleButton startInButton_{true, false};
    ConsoleButton stopButton_{false, false};
    ConsoleReports reports_;
    std::array<ConsoleReportLine, kReportLineCount> repLabels_{
        ConsoleReportLine{reports_, ReportLine{0}}, ConsoleReportLine{reports_, ReportLine{1}},
        ConsoleReportLine{reports_, ReportLine{2}}, ConsoleReportLine{reports_, ReportLine{3}},
        ConsoleReportLine{reports_, ReportLine{4}}, ConsoleReportLine{reports_, ReportLine{5}}};
    ConsoleListBox statusList_;
    ConsoleTimer dtcTime_;
    ConsoleMessageBoxes boxes_;
    platform::MessageQueue messages_;
    std::atomic<bool> stopRequested_{false};
    bool quiet_ = false;  //!< The log stays off standard output; its errors go to standard error
    platform::TerminationSignals* termination_;
    std::unique_ptr<TMainForm> form_;
};
