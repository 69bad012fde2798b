#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "QtMessageTarget.h"
#include "RunLimits.h"
#include "platform/MessagePort.h"

class CaptureRun;
class DeviceLibrary;
class MessageBoxes;
class QFrame;
class QLabel;
class ListBox;
class QPushButton;
class QTimer;

//! The program's one window: the board list, the run buttons, the report lines and the log.
//! It holds the handlers; formatting lives in Readouts and BoardDetection, the capture run in
//! the capture threads. Everything here runs on the window's thread; worker threads reach the
//! window only through Port().
//!
//! Construction builds every control in its initial state; FormCreate() then runs the start-up
//! sequence and must be called once, before the window is first shown (the program entry does
//! so; tests may look at the window before it).
class TMainForm : public QWidget {
    Q_OBJECT

public:
    //! captureFile: the capture path from the command line, empty when none was given.
    TMainForm(DeviceLibrary& library, std::string captureFile, MessageBoxes& boxes,
              QWidget* parent = nullptr);
    ~TMainForm() override;
    TMainForm(const TMainForm&) = delete;
    TMainForm& operator=(const TMainForm&) = delete;

    //! Start-up: takes the capture path, reads the counter frequency, lists the boards and
    //! starts a run on the first one (or only reveals StartInButton when there is none).
    void FormCreate();
    //! Whether the window may close now; asks first when a run is in progress.
    bool FormCloseQuery();

    // The controls' handlers. The program "performs a click" by calling them directly: that
    // works whether or not the button is visible or enabled, as the start-up and stop paths
    // need.
    void DetectButtonClick();
    //! Takes DeviceIndex from the selected board line. Runs for the user's selection with
    //! mouse or keyboard, never for the program's own.
    void DeviceListClick();
    void StartButtonClick();
    //! Stops the run in progress; does nothing when StopButton is disabled, so every stop
    //! path may call it, also twice.
    void StopButtonClick();
    //! Every 100 ms of a run: shows the throughput, ends the run once the board says its
    //! transmission is complete.
    void DTCTimeTimer();

    // The workers' window messages.
    void FrameErrorMessage(uint32_t frameIndex, uint32_t errorCode);
    void FrameLimitMessage();
    void FrameDoneMessage(uint32_t samples, uint32_t ticks);
    void SaveProgressMessage(uint32_t done, uint32_t total);
    //! The allocator ran out of memory: the run cannot go on.
    void AllocFailedMessage(uint32_t buffersMade);
    //! The capture file could not be created, written or closed (stage: a SaveStage).
    void SaveFailedMessage(uint32_t stage, uint32_t systemError);
    //! No frame could be read for silentMs: the acquisition thread has stopped.
    void BoardSilentMessage(uint32_t silentMs, uint32_t lastError);

    //! Appends a line to the log and selects it, so the log scrolls to it.
    void LogStatus(const QString& text);
    //! Appends a line to the log and leaves the selection where it is.
    void AppendStatus(const QString& text);

    //! Where worker threads post their window messages; posts after the window is gone are
    //! dropped.
    std::shared_ptr<platform::MessagePort> Port() const { return port_; }
    //! Handles pending events and the window messages posted so far, without waiting for the
    //! next batch of them.
    void DispatchPendingMessages();
    //! True once the user closed the window during a run without stopping it: that run's file
    //! must not be written.
    bool RunAbandoned() const { return abandoned_; }

    //! How the last run's capture ended up: no run yet; saved with every frame the board
    //! delivered up to the stop; saved, but frames were lost on the way (failed reads, a
    //! board gone); not saved, or not completely (or the run could not start).
    enum class RunOutcome { None, Saved, SavedWithLosses, NotSaved };
    RunOutcome LastRunOutcome() const { return lastOutcome_; }
    //! True while a run is in progress (StopButton's enabled state).
    bool RunInProgress() const;
    //! True when a worker thread of some run would not end and was left running; the process
    //! must then end without running its exit handlers under that thread.
    bool ThreadsLeftRunning() const { return threadsLeftRunning_; }

    //! The waits of the start and stop sequences and the frame limit; tests shorten them.
    RunLimits Limits;
    //! Whether a run may start although its capture file cannot be opened (it then runs
    //! unsaved, as without a path). A run without a window refuses instead: nobody would see
    //! the capture go to waste.
    bool RunWithoutCaptureFile = true;

    // The run state, written only on the window's thread.
    int32_t DeviceIndex = -1;        //!< The selected board's device index; -1: none
    std::string CaptureFileName;     //!< Where runs write their capture; empty: none given
    int64_t CounterFrequency = 0;    //!< Performance counter ticks per second
    bool FirstRateSample = false;    //!< The next timing sample replaces Throughput
    float Throughput = 0.0f;         //!< Smoothed samples per second; kept between runs

signals:
    //! A line was added to the log (selected or not).
    void statusLineAdded(const QString& text);
    //! Report line n (RepLabel<n>) now shows text.
    void reportChanged(int line, const QString& text);
    //! A run's stop sequence has finished ("Stopped." is logged), or a run was abandoned.
    void runStopped();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateBoardColumn();
    void CreateButtonColumn();
    void CreateReportColumn();
    void CreateStatusList();
    void CreateTimer();
    void SetTabOrder();
    void ConnectHandlers();
    void ArrangeColumns(QSize client);
    void CentreOnScreen();
    void DispatchMessage(uint32_t message, uint32_t wParam, uint32_t lParam);
    //! Runs a handler as Qt calls it: what escapes it is shown in an error box, and event
    //! dispatch goes on.
    bool Guarded(const std::function<void()>& handler);

    void SetReport(int line, const QString& text);
    void EnableRunControls(bool enabled);

    //! Starts a capture run on DeviceIndex.
    void StartRun();
    void ConfigureBoard();
    //! Asks the board for a 0 Hz clock both ways; returns the input clock it reports (0:
    //! external).
    double SetClocksToZero();
    //! Opens the capture file; false when the run must not start without it.
    bool OpenCaptureFile();
    //! Creates and starts the threads; false (the reason logged) when they could not start.
    bool StartThreads();
    //! Creates the threads and waits for the first buffers; false when the allocator did not
    //! make them. Throws what thread creation throws.
    bool CreateThreads();
    //! A start that could not complete: ends what did start, writes nothing, back to idle.
    void AbandonStart();
    //! Runs the stop sequence of the run in progress.
    void StopRun();
    //! Lets the collector write the file while events flow; gives up on one that stalls.
    void FlushReadThread();
    void StopStreamThread();
    void CloseStream();
    void StopWriteThread();
    void StopReadThread();
    void NoteSaveOutcome();
    //! The No answer at the close question: ends the run without writing its file.
    void AbandonRun();
    //! Tells the acquisition thread to end after the frame it is reading.
    void TerminateStreamThread();
    //! The capture path as the log shows it.
    QString CaptureFileText() const;

    DeviceLibrary& library_;
    MessageBoxes& boxes_;
    const std::string commandLineCaptureFile_;
    bool abandoned_ = false;
    std::unique_ptr<CaptureRun> run_;
    RunOutcome lastOutcome_ = RunOutcome::None;
    bool saveFailureLogged_ = false;  //!< The run's save failure has its own log line already
    uint32_t framesLost_ = 0;          //!< Frames of this run that failed before its stop began
    uint32_t attemptsAtStop_ = UINT32_MAX;  //!< Frames attempted when the stop began
    int64_t lastSaveProgress_ = 0;     //!< Counter time of the collector's last sign of progress
    bool threadsLeftRunning_ = false;
    QtMessageTarget target_;
    std::shared_ptr<platform::MessagePort> port_;

    // The controls, named as their object names; owned by their Qt parents.
    QFrame* Panel1 = nullptr;
    QFrame* Panel2 = nullptr;
    QPushButton* DetectButton = nullptr;
    ListBox* DeviceList = nullptr;
    QFrame* Panel3 = nullptr;
    QPushButton* StartInButton = nullptr;
    QPushButton* StopButton = nullptr;
    QFrame* Panel5 = nullptr;
    std::array<QLabel*, 6> RepLabel{};  //!< RepLabel0 to RepLabel5
    ListBox* StatusList = nullptr;
    QTimer* DTCTime = nullptr;
};
