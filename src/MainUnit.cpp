/*
 * Drives a capture from the window: finds the boards, starts a run, shows how it goes and stops it
 * so that the capture is written. The run posts messages to port_, and target_ hands them to
 * DispatchMessage, while the buttons and the timer reach their handlers through Guarded. A run
 * lives in run_ from StartRun until StopRun, AbandonStart or AbandonRun resets it, and the Stop
 * button's enabled state tells whether a stop can be asked for. Log and report lines also go out
 * as signals, so that a console can follow. FormCreate has to be called after construction to
 * detect the boards and start.
 */
#include "MainUnit.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>

#include "GuardedCall.h"
#include "ListBox.h"
#include "MessageBoxes.h"
#include "Readouts.h"
#include "capture/CaptureFile.h"
#include "capture/CaptureRun.h"
#include "capture/Messages.h"
#include "device/BoardDetection.h"
#include "device/DeviceLibrary.h"
#include "platform/PerformanceCounter.h"
#include "platform/Scheduling.h"

namespace {

// The layout, in pixels: four columns side by side, the log taking what the others leave.
constexpr int kClientWidth = 790;
constexpr int kClientHeight = 339;
constexpr int kBoardColumnWidth = 193;
// Each column begins where the one before it ends: 193 + 97 = 290 and 290 + 257 = 547. A changed
// width has to be carried into the lefts after it. At the opening width of 790 the log gets 243
// pixels.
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
constexpr int kStrobeCount = 42;

QFont WindowFont() {
    // The layout was drawn for this face at 8 points; where it is missing the system's sans
    // serif face stands in.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}

QFrame* MakePanel(QWidget* parent, const char* name) {
    // The parent owns the widget and deletes it, here as in the other Make functions, so the form
    // keeps plain pointers.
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
    // The selection is asked for, not the current row, because a Qt list can have a current row
    // that is not selected.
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
      target_([this](uint32_t message, uint32_t wParam, uint32_t lParam) {
          // A handler that throws ends in an error box here, so the exception does not travel into
          // the code that delivers the messages.
          Guarded([&] { DispatchMessage(message, wParam, lParam); });
      }),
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
    // Qt puts off the resize event of a window that is not shown yet, so the columns are laid out
    // by hand this first time.
    ArrangeColumns(size());
    CentreOnScreen();
}

TMainForm::~TMainForm() {
    // From here on the workers' posts go nowhere.
    port_->Detach();
    // A window destroyed in the middle of a run (never closed through the close query) still
    // ends the run's threads rather than leave them on freed memory; nothing is written.
    if (run_) {
        run_->Abandon(Limits.threadEndMs);
        threadsLeftRunning_ = threadsLeftRunning_ || run_->Stranded();
    }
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
    // Stays hidden until a start finds no board or a run ends. StartButtonClick reads the hidden
    // state as the sign of a first attempt.
    StartInButton->setVisible(false);
    StopButton = MakeButton(Panel3, "StopButton", tr("S&top"),
                            QRect(0, kRunButtonHeight, kButtonColumnWidth, kRunButtonHeight));
    StopButton->setVisible(false);
    // This state is more than looks: FormCloseQuery, StopButtonClick and RunInProgress all test
    // it.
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
    // The timer is only prepared here; StartRun starts it once the threads are going.
    DTCTime->setInterval(kTimerIntervalMs);
}

void TMainForm::SetTabOrder() {
    // Each call puts its second widget right after its first, so the pairs have to follow one
    // another in this order to make one chain.
    setTabOrder(DeviceList, DetectButton);
    setTabOrder(DetectButton, StartInButton);
    setTabOrder(StartInButton, StopButton);
    setTabOrder(StopButton, StatusList);
}

void TMainForm::ConnectHandlers() {
    const auto guarded = [this](void (TMainForm::*handler)()) {
        // The handler pointer is captured by copy because the lambda runs long after guarded has
        // returned.
        return [this, handler] { Guarded([this, handler] { (this->*handler)(); }); };
    };
    connect(DetectButton, &QPushButton::clicked, this, guarded(&TMainForm::DetectButtonClick));
    connect(StartInButton, &QPushButton::clicked, this, guarded(&TMainForm::StartButtonClick));
    connect(StopButton, &QPushButton::clicked, this, guarded(&TMainForm::StopButtonClick));
    connect(DeviceList, &ListBox::userSelectionChanged, this,
            guarded(&TMainForm::DeviceListClick));
    connect(DTCTime, &QTimer::timeout, this, guarded(&TMainForm::DTCTimeTimer));
}

bool TMainForm::Guarded(const std::function<void()>& handler) {
    return GuardedCall(boxes_, this, handler);
}

void TMainForm::ArrangeColumns(QSize client) {
    const int height = client.height();
    Panel1->setGeometry(0, 0, kBoardColumnWidth, height);
    Panel2->setGeometry(0, 0, kBoardColumnWidth, kDetectBarHeight);
    // The lower bound of 0 keeps the size from going negative in a window less than 25 pixels
    // high. The log below does the same for its width, which at a client width of 500 would be
    // -47.
    DeviceList->setGeometry(0, kDetectBarHeight, kBoardColumnWidth,
                            std::max(0, height - kDetectBarHeight));
    Panel3->setGeometry(kButtonColumnLeft, 0, kButtonColumnWidth, height);
    Panel5->setGeometry(kReportColumnLeft, 0, kReportColumnWidth, height);
    StatusList->setGeometry(kStatusListLeft, 0, std::max(0, client.width() - kStatusListLeft),
                            height);
}

void TMainForm::CentreOnScreen() {
    if (const QScreen* where = screen()) {
        // The window's own centre is taken off to get its top left corner. On an available area of
        // 1920 x 1080 at the origin, the opening size gives (959 - 394, 539 - 169) = (565, 370).
        move(where->availableGeometry().center() - rect().center());
    }
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    ArrangeColumns(event->size());
    QWidget::resizeEvent(event);
}

// The order counts: the path and the counter frequency are used by the run, and detection sets the
// DeviceIndex that the start then tests. With a board present the run begins without a click.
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
            // If the run has stopped by itself while the box was open, the button is disabled and
            // this returns at once. Otherwise it comes back when the whole stop sequence is
            // through, so the window closes after the save and not during it.
            StopButtonClick();
            return true;
        case QMessageBox::No:
            AbandonRun();
            return true;
        default:
            return false;
    }
}

void TMainForm::closeEvent(QCloseEvent* event) {
    bool canClose = false;  // a query that failed keeps the window, and the run, going
    Guarded([&] { canClose = FormCloseQuery(); });
    event->setAccepted(canClose);
}

void TMainForm::DetectButtonClick() {
    const std::vector<std::string> lines = DetectBoards(library_);
    DeviceList->clear();
    for (const std::string& line : lines) DeviceList->addItem(FromStd(line));
    if (!lines.empty()) DeviceList->setCurrentRow(0);
    // Brings DeviceIndex in line with the new list. When detection gave no lines it becomes -1,
    // which StartButtonClick takes as no board.
    DeviceListClick();
}

void TMainForm::DeviceListClick() {
    const int line = SelectedLine(*DeviceList);
    // The index comes from the text of the line and not from its row, so the wording DetectBoards
    // produces and what DeviceIndexOfLine reads have to match.
    DeviceIndex = line < 0 ? -1 : DeviceIndexOfLine(DeviceList->item(line)->text().toStdString());
}

void TMainForm::StartButtonClick() {
    // Tested before the board, so a thread left over from an earlier run blocks a new start
    // whatever is selected.
    if (CaptureRun::EarlierThreadsRunning()) {
        LogStatus(tr("A thread of an earlier run is still running; no new run can start "
                     "until it has ended."));
        return;
    }
    if (DeviceIndex == -1) {
        // The first time (start-up without a board) only offers the button; after that the
        // user pressed it and needs to be told why nothing happens.
        if (!StartInButton->isHidden()) {
            // isHidden() tells whether the button itself was hidden. isVisible() would also be
            // false while the window is not shown, and then this warning would be left out.
            boxes_.Warning(this, tr("No Selection"), tr("Please select a board(on the left) first."));
        } else {
            StartInButton->setVisible(true);
        }
        return;
    }
    StartRun();
}

void TMainForm::StopButtonClick() {
    // A stop can be asked for by the button, the timer, a worker's message, the close query or the
    // console. StopRun disables the button before it processes events, so a second request that
    // comes during the save ends here.
    if (!StopButton->isEnabled()) return;
    StopRun();
}

void TMainForm::DTCTimeTimer() {
    SetReport(0, FromStd(ThroughputText(Throughput)));
    uint8_t value = 0;
    // The timer runs between a successful start and the stop, while the board list is disabled, so
    // DeviceIndex is the run's board. If the call writes nothing, value stays 0 and the run goes
    // on.
    library_.DIO_Read1(static_cast<uint32_t>(DeviceIndex), 0, &value);
    if (value != 0) {
        // Input bit 0: the board has sent everything. The acquisition thread is told first so
        // that it stops reading while the collector writes the file.
        TerminateStreamThread();
        AppendStatus(tr("Data transmission complete, stopping..."));
        StopButtonClick();
    }
}

void TMainForm::DispatchPendingMessages() {
    // This runs waiting clicks and close requests as well as repaints, so a caller must expect
    // other handlers of the form to run inside the call.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    target_.DeliverPending();
}

// The two parameters mean what each handler's own parameters say; UM_ALLOCFAILED uses the first
// alone and UM_FRAMELIMIT neither. A number without a case is ignored.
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
        case UM_ALLOCFAILED:
            AllocFailedMessage(wParam);
            break;
        case UM_SAVEFAILED:
            SaveFailedMessage(wParam, lParam);
            break;
        case UM_BOARDSILENT:
            BoardSilentMessage(wParam, lParam);
            break;
        default:
            break;
    }
}

// While the run goes on attemptsAtStop_ is UINT32_MAX, so failing frames are counted. StopRun
// lowers it to the frames attempted: at 500, a late message for frame 499 still counts and one for
// frame 500 does not. The count later decides between Saved and SavedWithLosses.
void TMainForm::FrameErrorMessage(uint32_t frameIndex, uint32_t errorCode) {
    SetReport(3, FromStd(FrameErrorText(frameIndex, errorCode)));
    // Frames that fail once the stop has begun would not have been kept anyway.
    if (frameIndex < attemptsAtStop_) ++framesLost_;
}

void TMainForm::FrameLimitMessage() {
    AppendStatus(tr("Risk of overflow; stopping..."));
    StopButtonClick();
}

void TMainForm::FrameDoneMessage(uint32_t samples, uint32_t ticks) {
    const auto next =
        NextThroughput(Throughput, FirstRateSample, samples, ticks, CounterFrequency);
    // Without a result both fields stay as they are, so the next frame is still treated as the
    // first sample if this one was. The label itself is refreshed by the timer.
    if (!next) return;
    Throughput = *next;
    FirstRateSample = false;
}

void TMainForm::SaveProgressMessage(uint32_t done, uint32_t total) {
    // Restarts the stall clock that FlushReadThread watches, so a slow save is waited for as long
    // as it reports progress.
    lastSaveProgress_ = platform::QueryPerformanceCounter();
    SetReport(4, FromStd(SaveProgressText(done, total)));
}

// Adds the line and brings it into view. AppendStatus on its own leaves the selection and the
// scroll position alone.
void TMainForm::LogStatus(const QString& text) {
    AppendStatus(text);
    StatusList->setCurrentRow(StatusList->count() - 1);
    StatusList->scrollToItem(StatusList->currentItem());
}

void TMainForm::AppendStatus(const QString& text) {
    StatusList->addItem(text);
    emit statusLineAdded(text);
}

// The line has to be a valid index into RepLabel. Empty texts are signalled too, when StartRun
// clears the report, and the receiver has to cope with them.
void TMainForm::SetReport(int line, const QString& text) {
    RepLabel[static_cast<size_t>(line)]->setText(text);
    emit reportChanged(line, text);
}

// Turns false as soon as a stop begins, although run_ lives on until the save is through.
bool TMainForm::RunInProgress() const { return StopButton->isEnabled(); }

void TMainForm::AllocFailedMessage(uint32_t buffersMade) {
    if (!run_) return;  // a start that failed for it has said so already
    AppendStatus(tr("Out of memory for frame buffers after %1 buffers; stopping...")
                     .arg(buffersMade));
    StopButtonClick();
}

void TMainForm::SaveFailedMessage(uint32_t stage, uint32_t systemError) {
    // Keeps NoteSaveOutcome from logging a second, vaguer line for the same failure.
    saveFailureLogged_ = true;
    if (CaptureFileName.empty()) {
        LogStatus(tr("No capture file was given on the command line; the capture was not saved."));
        return;
    }
    const QString reason = FromStd(CaptureFile::ErrorText(systemError));
    switch (static_cast<SaveStage>(stage)) {
        case SaveStage::Create:
            // The two-argument form of arg fills both places in one pass, so a path that itself
            // contains %2 is left as it is.
            LogStatus(tr("Cannot open the capture file %1: %2. The capture was not saved.")
                          .arg(CaptureFileText(), reason));
            break;
        case SaveStage::Write:
            LogStatus(tr("Writing the capture file %1 failed: %2. The file is incomplete.")
                          .arg(CaptureFileText(), reason));
            break;
        // Takes whatever stage is neither Create nor Write, so a new SaveStage value needs its own
        // case or it is reported as a failed close.
        default:
            LogStatus(tr("Closing the capture file %1 failed: %2. The file may be incomplete.")
                          .arg(CaptureFileText(), reason));
            break;
    }
}

void TMainForm::BoardSilentMessage(uint32_t silentMs, uint32_t lastError) {
    // For example 1500 ms is shown as 2, since llround takes halves away from zero, and 300 ms as
    // 0.3.
    const double seconds = silentMs / 1000.0;
    // Whole seconds as a rule; a silence cut short by the frame limit shows its tenths.
    const QString duration = seconds >= 1.0 ? QString::number(std::llround(seconds))
                                            : QString::number(seconds, 'f', 1);
    // The code is shown as a signed number: 0xFFFFFFFF appears as -1.
    AppendStatus(tr("No frame could be read for %1 s (last error #%2); stopping...")
                     .arg(duration)
                     .arg(static_cast<int32_t>(lastError)));
    StopButtonClick();
}

QString TMainForm::CaptureFileText() const { return '"' + FromStd(CaptureFileName) + '"'; }

// Detection and the list are off for the length of a run, so DeviceIndex cannot change under the
// timer and the stop sequence, which use it to address the board.
void TMainForm::EnableRunControls(bool enabled) {
    DetectButton->setEnabled(enabled);
    DeviceList->setEnabled(enabled);
    StartInButton->setEnabled(enabled);
}

void TMainForm::StartRun() {
    platform::RaiseProcessPriority();
    StatusList->clear();
    LogStatus(tr("Starting..."));
    EnableRunControls(false);
    for (int line = 0; line <= 4; ++line) SetReport(line, QString());  // RepLabel5 stays
    saveFailureLogged_ = false;
    framesLost_ = 0;
    attemptsAtStop_ = UINT32_MAX;
    // The counters above belong to one run and are reset before the new one exists, so nothing
    // carries over from the run before.
    run_ = std::make_unique<CaptureRun>(library_, DeviceIndex, CaptureFileName, port_,
                                        Limits.frameLimit, Limits.maxBuffers);
    // The file comes before the board: a path that cannot be opened ends the start while there is
    // no stream to close yet.
    if (!OpenCaptureFile()) {
        AbandonStart();
        return;
    }
    ConfigureBoard();
    FirstRateSample = true;
    // ConfigureBoard has opened the stream by now and AbandonStart does not close it, so a failed
    // start has to do that here.
    if (!StartThreads()) {
        // The run never got going: nothing was captured, so nothing is written.
        library_.DIO_StreamClose(static_cast<uint32_t>(DeviceIndex));
        AbandonStart();
        return;
    }
    DTCTime->start();
    LogStatus(tr("Started DTC Poll"));
    // Until this line StopButtonClick ignores requests. The timer started above cannot tick before
    // it, as Qt timers fire from the event loop.
    StopButton->setEnabled(true);
    LogStatus(tr("Started."));
}

void TMainForm::ConfigureBoard() {
    const auto index = static_cast<uint32_t>(DeviceIndex);
    LogStatus(tr("Setting Clocks"));
    const double readHz = SetClocksToZero();
    // SetClocksToZero starts from exactly 0.0, so a plain comparison tells whether the board wrote
    // back a rate.
    if (readHz != 0.0) {
        // Nearest integer, ties to even: the rounding mode is left at its default.
        LogStatus(tr("Clocks = %1 Hz").arg(static_cast<qlonglong>(std::llrint(readHz))));
    } else {
        LogStatus(tr("Input Clock: External"));
    }
    LogStatus(tr("StreamOpen"));
    library_.DIO_StreamOpen(index, kTrueFlag);
    uint8_t outMask = 0x0A;
    uint8_t data[4] = {0, 0, 0, 0};
    uint8_t tristateMask = 0;
    library_.DIO_ConfigureEx(index, &outMask, data, &tristateMask);
}

bool TMainForm::OpenCaptureFile() {
    // Without a path the run goes on unsaved, and its stop says so.
    if (CaptureFileName.empty()) return true;
    const uint32_t error = run_->OpenCaptureFile();
    // 0 means the file is open; another value is a system error that ErrorText puts into words.
    // The run is refused for it unless RunWithoutCaptureFile is set.
    if (error == 0) return true;
    const QString reason = FromStd(CaptureFile::ErrorText(error));
    if (!RunWithoutCaptureFile) {
        LogStatus(tr("Cannot open the capture file %1: %2. The run is not started.")
                      .arg(CaptureFileText(), reason));
        return false;
    }
    LogStatus(tr("Cannot open the capture file %1: %2. This run's capture will not be saved.")
                  .arg(CaptureFileText(), reason));
    return true;
}

bool TMainForm::StartThreads() {
    // CreateThreads can fail by returning false or by throwing. Both become false here, which
    // gives StartRun one path for closing the stream and dropping the run, along with the threads
    // already created.
    try {
        return CreateThreads();
    } catch (const std::system_error& error) {
        LogStatus(tr("Cannot create a worker thread: %1. The run is not started.")
                      .arg(FromStd(error.code().message())));
    } catch (const std::bad_alloc&) {
        LogStatus(tr("Out of memory while starting the run. The run is not started."));
    }
    return false;
}

bool TMainForm::CreateThreads() {
    LogStatus(tr("Creating Write Thread"));
    run_->CreateWriteThread();
    LogStatus(tr("Creating Read Thread"));
    run_->CreateReadThread();
    LogStatus(tr("Creating \"Stream\" Thread"));
    run_->CreateStreamThread();
    LogStatus(tr("Waiting for Write Thread to allocate buffers"));
    switch (run_->WaitForBuffers(Limits.buffersMs)) {
        case CaptureRun::Stock::Ready:
            break;
        case CaptureRun::Stock::OutOfMemory:
            LogStatus(tr("Out of memory for frame buffers after %1 buffers. The run is not "
                         "started.")
                          .arg(run_->BuffersMade()));
            return false;
        case CaptureRun::Stock::TimedOut:
            LogStatus(tr("Write Thread did not allocate its buffers within %1 ms. The run is "
                         "not started.")
                          .arg(Limits.buffersMs));
            return false;
    }
    LogStatus(tr("Done Waiting for Write Thread to allocate buffers"));
    LogStatus(tr("Resuming StreamThread"));
    // The stream thread is set going last, when the wait above has shown that the frame buffers
    // are ready.
    run_->ResumeStreamThread();
    LogStatus(tr("Done Resuming StreamThread"));
    return true;
}

void TMainForm::AbandonStart() {
    run_->Abandon(Limits.threadEndMs);
    // Once set this stays set for later runs. Stranded() has to be asked after Abandon has tried
    // to end the threads and before the reset destroys the run.
    threadsLeftRunning_ = threadsLeftRunning_ || run_->Stranded();
    run_.reset();  // closes the capture file, removing it if this run made it
    lastOutcome_ = RunOutcome::NotSaved;
    EnableRunControls(true);
    StartInButton->setVisible(true);
    // A start that failed is announced like a stop, after the outcome is set, because
    // HeadlessConsole reads it in this signal to end the program with the right status.
    emit runStopped();
}

// The read thread is told to end first and given time to write the file while events are
// processed. The stream thread follows, and the board's stream is closed after the wait for that
// thread. The write thread comes next, and StopReadThread finally notes the outcome and destroys
// the run, so no step after it may use run_.
void TMainForm::StopRun() {
    LogStatus(tr("Stopping..."));
    // Taken before the threads are told to end, so failures of frames attempted later do not count
    // as losses.
    attemptsAtStop_ = run_->FramesAttempted();
    StopButton->setEnabled(false);
    DTCTime->stop();
    LogStatus(tr("Stopped DTC poll..."));
    LogStatus(tr("Preflushing read thread..."));
    LogStatus(tr("Terminating read thread..."));
    run_->TerminateReadThread();
    LogStatus(tr("Strobing read thread..."));
    run_->StrobeReadThread();
    LogStatus(tr("Waiting for read thread to flush..."));
    FlushReadThread();
    LogStatus(tr("Preflushed read thread."));
    StopStreamThread();
    CloseStream();
    StopWriteThread();
    StopReadThread();
    EnableRunControls(true);
    StartInButton->setVisible(true);
    LogStatus(tr("Stopped."));
    // Sent last, when the outcome is known and the controls are back, so a receiver finds the form
    // ready.
    emit runStopped();
}

void TMainForm::FlushReadThread() {
    // The collector writes the file now; keep the window alive meanwhile so that the save
    // progress shows. Only a collector that shows no progress for a long time is given up on.
    const int64_t frequency = platform::QueryPerformanceFrequency();
    // Converts milliseconds to counter ticks, multiplying first so that the division loses less.
    // At 10,000,000 ticks a second, 2000 ms make 20,000,000.
    const int64_t stallTicks = frequency * Limits.saveStallMs / 1000;
    lastSaveProgress_ = platform::QueryPerformanceCounter();
    while (!run_->ReadThreadEnded(1)) {
        DispatchPendingMessages();
        // This measures the time since the last progress, not the whole save. After giving up, the
        // stop goes on: StopReadThread waits once more, and a save still pending is reported by
        // NoteSaveOutcome.
        if (platform::QueryPerformanceCounter() - lastSaveProgress_ > stallTicks) {
            LogStatus(tr("Read thread made no progress for %1 ms; going on without it. The "
                         "capture file may be incomplete.")
                          .arg(Limits.saveStallMs));
            return;
        }
    }
    // What the collector posted just before it ended (the last progress, a failed save)
    // belongs to this step's log, not after the stop.
    DispatchPendingMessages();
}

void TMainForm::StopStreamThread() {
    LogStatus(tr("Stopping stream thread..."));
    LogStatus(tr("Terminating stream thread..."));
    run_->TerminateStreamThread();
    LogStatus(tr("Waiting for stream thread to close..."));
    // The wait has a limit so that a stuck thread cannot hold up the stop; it is logged and the
    // remaining steps still run.
    if (!run_->WaitForStreamThread(Limits.threadEndMs)) {
        LogStatus(tr("Stream thread did not end within %1 ms; it is left running.")
                      .arg(Limits.threadEndMs));
    }
    LogStatus(tr("Freeing stream thread..."));
    run_->FreeStreamThread();
}

double TMainForm::SetClocksToZero() {
    // The program asks for no rate of its own; the board says which input clock it uses.
    double readHz = 0.0;
    double writeHz = 0.0;
    // The rates go in as zero and come back through the pointers. The start uses the value read
    // back, while CloseStream makes the call for the zero request and drops the result.
    library_.DIO_StreamSetClocks(static_cast<uint32_t>(DeviceIndex), &readHz, &writeHz);
    return readHz;
}

void TMainForm::CloseStream() {
    const auto index = static_cast<uint32_t>(DeviceIndex);
    LogStatus(tr("Stopping clocks..."));
    SetClocksToZero();
    LogStatus(tr("Closing stream process..."));
    library_.DIO_StreamClose(index);
}

void TMainForm::StopWriteThread() {
    LogStatus(tr("Stopping write thread..."));
    if (!run_->StopWriteThread(Limits.threadEndMs)) {
        LogStatus(tr("Write thread did not end within %1 ms; it is left running.")
                      .arg(Limits.threadEndMs));
    }
}

void TMainForm::StopReadThread() {
    LogStatus(tr("Stopping read thread..."));
    if (!run_->StopReadThread(Limits.threadEndMs)) {
        LogStatus(tr("Read thread did not end within %1 ms; it is left running.")
                      .arg(Limits.threadEndMs));
    }
    // The save result and Stranded() are both read from the run, so these lines have to come
    // before the reset.
    NoteSaveOutcome();
    threadsLeftRunning_ = threadsLeftRunning_ || run_->Stranded();
    run_.reset();
}

void TMainForm::NoteSaveOutcome() {
    const TReadThread::SaveResult result = run_->SaveResult();
    const bool saved = result == TReadThread::SaveResult::Saved;
    if (saved) {
        // A written file counts as Saved only if no frame failed before the stop; a single lost
        // frame makes it SavedWithLosses.
        lastOutcome_ = framesLost_ == 0 ? RunOutcome::Saved : RunOutcome::SavedWithLosses;
        return;
    }
    lastOutcome_ = RunOutcome::NotSaved;
    if (result == TReadThread::SaveResult::Pending) {
        // The collector was given up on but lives on: it may yet finish the file.
        LogStatus(tr("The read thread is still running and may still write the capture file "
                     "%1; it may be incomplete.")
                      .arg(CaptureFileText()));
    } else if (!saveFailureLogged_) {
        // A failed create or write has said so already, with the reason.
        LogStatus(tr("The capture file %1 was not saved.").arg(CaptureFileText()));
    }
}

void TMainForm::AbandonRun() {
    // Set even without a run, since the run may have ended by itself while the close question was
    // open; the user's answer still holds.
    abandoned_ = true;
    if (!run_) return;
    // The user chose to close without stopping: nothing is written for this run, and no
    // thread may outlive the window while still posting to it (the port drops their posts
    // from the window's destruction on).
    DTCTime->stop();
    StopButton->setEnabled(false);
    run_->Abandon(Limits.threadEndMs);
    threadsLeftRunning_ = threadsLeftRunning_ || run_->Stranded();
    lastOutcome_ = RunOutcome::NotSaved;
    run_.reset();
    emit runStopped();
}

void TMainForm::TerminateStreamThread() {
    // Gives the order alone and does nothing without a run. The wait for the thread's end comes
    // later, in StopStreamThread.
    if (run_) run_->TerminateStreamThread();
}
