#pragma once

#include <QWidget>
#include <array>
#include <memory>
#include <string>

#include "form/EventPump.h"
#include "qt/QtButton.h"
#include "qt/QtLabel.h"
#include "qt/QtListBox.h"
#include "qt/QtMessageTarget.h"
#include "qt/QtTimer.h"

class DeviceLibrary;
class ListBox;
class MessageBoxes;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class TMainForm;

//! The Qt face: the program's window as Qt widgets, laid out as the form's window is drawn,
//! with the form behind them. Clicks, the timer, the close request and the workers' messages
//! go to the form's handlers, each guarded so that an error shows in a box and the event loop
//! goes on.
class MainWindow : public QWidget, private EventPump {
    Q_OBJECT

public:
    MainWindow(DeviceLibrary& library, std::string captureFile, MessageBoxes& boxes,
               QWidget* parent = nullptr);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    TMainForm& Form() { return *form_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void DispatchPending() override;
    //! A termination request: stop and save the run, then close.
    void Terminate();

    void CreateBoardColumn();
    void CreateButtonColumn();
    void CreateReportColumn();
    void CreateStatusList();
    void CreateTimer();
    void SetTabOrder();
    void ConnectHandlers();
    void ArrangeColumns(QSize client);
    void CentreOnScreen();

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

    // The same controls as the form sees them.
    std::unique_ptr<QtButton> detectButton_;
    std::unique_ptr<QtListBox> deviceList_;
    std::unique_ptr<QtButton> startInButton_;
    std::unique_ptr<QtButton> stopButton_;
    std::array<std::unique_ptr<QtLabel>, 6> repLabels_;
    std::unique_ptr<QtListBox> statusList_;
    std::unique_ptr<QtTimer> dtcTime_;

    QtMessageTarget target_;
    std::unique_ptr<TMainForm> form_;
};
