#include "MainUnit.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ListBox.h"
#include "MessageBoxes.h"
#include "Readouts.h"
#include "WindowMessageEvent.h"
#include "capture/Messages.h"
#include "device/BoardDetection.h"
#include "device/DeviceLibrary.h"
#include "platform/PerformanceCounter.h"

namespace {

// The layout, in pixels: four columns side by side, the log taking what the others leave.
constexpr int kClientWidth = 790;
constexpr int kClientHeight = 339;
constexpr int kBoardColumnWidth = 193;
constexpr int kButtonColumnLeft = 193;
constexpr int kButtonColumnWidth = 97;
constexpr int kReportColumnLeft = 290;
constexpr int kReportColumnWidth = 257;
constexpr int kStatusListLeft = 547;
constexpr int kDetectBarHeight = 25;
constexpr int kRunButtonHeight = 24;
constexpr int kReportLineHeight = 17;
constexpr int kListLineHeight = 13;
constexpr int kTimerIntervalMs = 100;

QFont WindowFont() {
    // The layout was drawn for this face at 8 points; where it is missing the system's sans
    // serif face stands in.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}

QFrame* MakePanel(QWidget* parent, const char* name) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameShape(QFrame::NoFrame);
    return panel;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption,
                        const QRect& geometry) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    return button;
}

ListBox* MakeListBox(QWidget* parent, const char* name) {
    auto* list = new ListBox(kListLineHeight, parent);
    list->setObjectName(QString::fromLatin1(name));
    return list;
}

//! The selected line, -1 when none is.
int SelectedLine(const QListWidget& list) {
    const QList<QListWidgetItem*> selected = list.selectedItems();
    return selected.isEmpty() ? -1 : list.row(selected.front());
}

QString FromStd(const std::string& text) {
    // Text from a device library may be anything; invalid UTF-8 shows as replacement
    // characters rather than failing.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TMainForm::TMainForm(DeviceLibrary& library, std::string captureFile, MessageBoxes& boxes,
                     QWidget* parent)
    : QWidget(parent),
      library_(library),
      boxes_(boxes),
      commandLineCaptureFile_(std::move(captureFile)),
      target_(this),
      port_(platform::MessagePort::Create(&target_)) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QString());
    setFont(WindowFont());
    CreateBoardColumn();
    CreateButtonColumn();
    CreateReportColumn();
    CreateStatusList();
    CreateTimer();
    SetTabOrder();
    ConnectHandlers();
    resize(kClientWidth, kClientHeight);
    ArrangeColumns(size());
    CentreOnScreen();
}

TMainForm::~TMainForm() {
    // Worker threads may outlive the window (a run abandoned at closing); from here on their
    // posts go nowhere.
    port_->Detach();
}

void TMainForm::CreateBoardColumn() {
    Panel1 = MakePanel(this, "Panel1");
    Panel2 = MakePanel(Panel1, "Panel2");
    DetectButton = MakeButton(Panel2, "DetectButton", tr("Re&detect"), QRect(60, 0, 73, 25));
    DeviceList = MakeListBox(Panel1, "DeviceList");
}

void TMainForm::CreateButtonColumn() {
    Panel3 = MakePanel(this, "Panel3");
    StartInButton = MakeButton(Panel3, "StartInButton", tr("&Start"),
                               QRect(0, 0, kButtonColumnWidth, kRunButtonHeight));
    StartInButton->setVisible(false);
    StopButton = MakeButton(Panel3, "StopButton", tr("S&top"),
                            QRect(0, kRunButtonHeight, kButtonColumnWidth, kRunButtonHeight));
    StopButton->setVisible(false);
    StopButton->setEnabled(false);
}

void TMainForm::CreateReportColumn() {
    Panel5 = MakePanel(this, "Panel5");
    for (size_t n = 0; n < RepLabel.size(); ++n) {
        auto* label = new QLabel(Panel5);
        label->setObjectName(QStringLiteral("RepLabel%1").arg(n));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setGeometry(0, kReportLineHeight * static_cast<int>(n), kReportColumnWidth,
                           kReportLineHeight);
        label->setFixedSize(kReportColumnWidth, kReportLineHeight);
        RepLabel[n] = label;
    }
}

void TMainForm::CreateStatusList() { StatusList = MakeListBox(this, "StatusList"); }

void TMainForm::CreateTimer() {
    DTCTime = new QTimer(this);
    DTCTime->setObjectName(QStringLiteral("DTCTime"));
    DTCTime->setInterval(kTimerIntervalMs);
}

void TMainForm::SetTabOrder() {
    setTabOrder(DeviceList, DetectButton);
    setTabOrder(DetectButton, StartInButton);
    setTabOrder(StartInButton, StopButton);
    setTabOrder(StopButton, StatusList);
}

void TMainForm::ConnectHandlers() {
    connect(DetectButton, &QPushButton::clicked, this, &TMainForm::DetectButtonClick);
    connect(StartInButton, &QPushButton::clicked, this, &TMainForm::StartButtonClick);
    connect(StopButton, &QPushButton::clicked, this, &TMainForm::StopButtonClick);
    connect(DeviceList, &ListBox::userSelectionChanged, this, &TMainForm::DeviceListClick);
    connect(DTCTime, &QTimer::timeout, this, &TMainForm::DTCTimeTimer);
}

void TMainForm::ArrangeColumns(QSize client) {
    const int height = client.height();
    Panel1->setGeometry(0, 0, kBoardColumnWidth, height);
    Panel2->setGeometry(0, 0, kBoardColumnWidth, kDetectBarHeight);
    DeviceList->setGeometry(0, kDetectBarHeight, kBoardColumnWidth,
                            std::max(0, height - kDetectBarHeight));
    Panel3->setGeometry(kButtonColumnLeft, 0, kButtonColumnWidth, height);
    Panel5->setGeometry(kReportColumnLeft, 0, kReportColumnWidth, height);
    StatusList->setGeometry(kStatusListLeft, 0, std::max(0, client.width() - kStatusListLeft),
                            height);
}

void TMainForm::CentreOnScreen() {
    if (const QScreen* where = screen()) {
        move(where->availableGeometry().center() - rect().center());
    }
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    ArrangeColumns(event->size());
    QWidget::resizeEvent(event);
}

void TMainForm::FormCreate() {
    CaptureFileName = commandLineCaptureFile_;
    CounterFrequency = platform::QueryPerformanceFrequency();
    DetectButtonClick();
    StartButtonClick();
}

bool TMainForm::FormCloseQuery() {
    if (!StopButton->isEnabled()) return true;
    // The box keeps events flowing: the run goes on, and may even stop by itself, meanwhile.
    switch (boxes_.Question(this, tr("Stop?"), tr("Stop before closing?"),
                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                            QMessageBox::Yes)) {
        case QMessageBox::Yes:
            StopButtonClick();
            return true;
        case QMessageBox::No:
            abandoned_ = true;
            return true;
        default:
            return false;
    }
}

void TMainForm::closeEvent(QCloseEvent* event) { event->setAccepted(FormCloseQuery()); }

void TMainForm::DetectButtonClick() {
    const std::vector<std::string> lines = DetectBoards(library_);
    DeviceList->clear();
    for (const std::string& line : lines) DeviceList->addItem(FromStd(line));
    if (!lines.empty()) DeviceList->setCurrentRow(0);
    DeviceListClick();
}

void TMainForm::DeviceListClick() {
    const int line = SelectedLine(*DeviceList);
    DeviceIndex = line < 0 ? -1 : DeviceIndexOfLine(DeviceList->item(line)->text().toStdString());
}

void TMainForm::StartButtonClick() {
    if (DeviceIndex == -1) {
        // The first time (start-up without a board) only offers the button; after that the
        // user pressed it and needs to be told why nothing happens.
        if (!StartInButton->isHidden()) {
            boxes_.Warning(this, tr("No Selection"), tr("Please select a board(on the left) first."));
        } else {
            StartInButton->setVisible(true);
        }
        return;
    }
    StartRun();
}

void TMainForm::StopButtonClick() {
    if (!StopButton->isEnabled()) return;
    StopRun();
}

void TMainForm::DTCTimeTimer() {
    RepLabel[0]->setText(FromStd(ThroughputText(Throughput)));
    uint8_t value = 0;
    library_.DIO_Read1(static_cast<uint32_t>(DeviceIndex), 0, &value);
    if (value != 0) {
        // Input bit 0: the board has sent everything. The acquisition thread is told first so
        // that it stops reading while the collector writes the file.
        TerminateStreamThread();
        AppendStatus(tr("Data transmission complete, stopping..."));
        StopButtonClick();
    }
}

void TMainForm::customEvent(QEvent* event) {
    if (event->type() != WindowMessageEvent::EventType()) {
        QWidget::customEvent(event);
        return;
    }
    const auto& message = static_cast<const WindowMessageEvent&>(*event);
    DispatchMessage(message.Message(), message.WParam(), message.LParam());
}

void TMainForm::DispatchMessage(uint32_t message, uint32_t wParam, uint32_t lParam) {
    switch (message) {
        case UM_FRAMEERROR:
            FrameErrorMessage(wParam, lParam);
            break;
        case UM_FRAMELIMIT:
            FrameLimitMessage();
            break;
        case UM_FRAMEDONE:
            FrameDoneMessage(wParam, lParam);
            break;
        case UM_SAVEPROGRESS:
            SaveProgressMessage(wParam, lParam);
            break;
        default:
            break;
    }
}

void TMainForm::FrameErrorMessage(uint32_t frameIndex, uint32_t errorCode) {
    RepLabel[3]->setText(FromStd(FrameErrorText(frameIndex, errorCode)));
}

void TMainForm::FrameLimitMessage() {
    AppendStatus(tr("Risk of overflow; stopping..."));
    StopButtonClick();
}

void TMainForm::FrameDoneMessage(uint32_t samples, uint32_t ticks) {
    const auto next =
        NextThroughput(Throughput, FirstRateSample, samples, ticks, CounterFrequency);
    if (!next) return;
    Throughput = *next;
    FirstRateSample = false;
}

void TMainForm::SaveProgressMessage(uint32_t done, uint32_t total) {
    RepLabel[4]->setText(FromStd(SaveProgressText(done, total)));
}

void TMainForm::LogStatus(const QString& text) {
    AppendStatus(text);
    StatusList->setCurrentRow(StatusList->count() - 1);
    StatusList->scrollToItem(StatusList->currentItem());
}

void TMainForm::AppendStatus(const QString& text) { StatusList->addItem(text); }

void TMainForm::StartRun() {
    // The capture run comes next: configure the board, start the three threads.
}

void TMainForm::StopRun() {
    // The capture run comes next: the stop sequence that writes the capture file.
}

void TMainForm::TerminateStreamThread() {
    // The capture run comes next: sets the acquisition thread's terminate flag.
}
