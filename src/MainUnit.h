#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "QtMessageTarget.h"
#include "platform/MessagePort.h"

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

    //! Appends a line to the log and selects it, so the log scrolls to it.
    void LogStatus(const QString& text);
    //! Appends a line to the log and leaves the selection where it is.
    void AppendStatus(const QString& text);

    //! Where worker threads post their window messages; posts after the window is gone are
    //! dropped.
    std::shared_ptr<platform::MessagePort> Port() const { return port_; }
    //! True once the user closed the window during a run without stopping it: that run's file
    //! must not be written.
    bool RunAbandoned() const { return abandoned_; }

    // The run state, written only on the window's thread.
    int32_t DeviceIndex = -1;        //!< The selected board's device index; -1: none
    std::string CaptureFileName;     //!< Where runs write their capture; empty: none given
    int64_t CounterFrequency = 0;    //!< Performance counter ticks per second
    bool FirstRateSample = false;    //!< The next timing sample replaces Throughput
    float Throughput = 0.0f;         //!< Smoothed samples per second; kept between runs

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void customEvent(QEvent* event) override;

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

    // Where the capture run plugs in. Empty for now: the run's threads come next.
    //! Starts a capture run on DeviceIndex.
    void StartRun();
    //! Runs the stop sequence of the run in progress.
    void StopRun();
    //! Tells the acquisition thread to end after the frame it is reading.
    void TerminateStreamThread();

    DeviceLibrary& library_;
    MessageBoxes& boxes_;
    const std::string commandLineCaptureFile_;
    bool abandoned_ = false;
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
