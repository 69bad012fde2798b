/*
 * Builds the program's window from Qt widgets and ties it to a TMainForm, which handles what
 * happens in it. The constructor makes the controls and their wrappers, then the form from those
 * wrappers, then the signal connections; each step uses the one before, so the order must stay.
 * Clicks, board choices and timer ticks reach the form through its Guarded call. Messages posted
 * to target_ take the same way, except UM_TERMINATE, which the window handles itself because it
 * must also close. No Qt layout is used: the columns are placed by hand.
 */
#include "qt/MainWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "capture/Messages.h"
#include "form/FormLayout.h"
#include "form/TMainForm.h"
#include "qt/ListBox.h"

namespace {

QFont WindowFont() {
    // The layout was drawn for this face at 8 points; where it is missing the system's sans
    // serif face stands in.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}

// The object name is what findChild and style sheets look a widget up by, so keep it equal to the
// member's name.
QFrame* MakePanel(QWidget* parent, const char* name) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameShape(QFrame::NoFrame);
    return panel;
}

// The geometry counts from the parent panel's top left corner, not the window's.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption,
                        const QRect& geometry) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    return button;
}

ListBox* MakeListBox(QWidget* parent, const char* name) {
    auto* list = new ListBox(FormLayout::ListLineHeight, parent);
    list->setObjectName(QString::fromLatin1(name));
    return list;
}

}  // namespace

MainWindow::MainWindow(DeviceLibrary& library, std::string captureFile, MessageBoxes& boxes,
                       QWidget* parent)
    : QWidget(parent), target_([this](uint32_t message, uint32_t wParam, uint32_t lParam) {
          // target_ is built before form_, so this lambda reads form_ only when a message arrives;
          // none may be delivered until the constructor has set it.
          if (message == UM_TERMINATE) return Terminate();
          form_->Guarded([&] { form_->DispatchMessage(message, wParam, lParam); });
      }) {
    setObjectName(QStringLiteral("MainForm"));
    // The title bar stays blank. Qt shows the program's name in place of an empty title, so
    // the title is a single blank instead.
    setWindowTitle(QStringLiteral(" "));
    setFont(WindowFont());
    CreateBoardColumn();
    CreateButtonColumn();
    CreateReportColumn();
    CreateStatusList();
    CreateTimer();
    SetTabOrder();
    // Plain pointers for the form, in the order of the label numbers; repLabels_ keeps the
    // ownership.
    std::array<LabelControl*, 6> labels{};
    for (size_t n = 0; n < labels.size(); ++n) labels[n] = repLabels_[n].get();
    // The form works on these very wrappers, not on copies. The window itself goes in as the
    // EventPump, a conversion that works only inside the class because that base is private.
    form_ = std::make_unique<TMainForm>(
        library, std::move(captureFile),
        FormControls{*detectButton_, *deviceList_, *startInButton_, *stopButton_, labels,
                     *statusList_, *dtcTime_, boxes, *this, target_});
    // Dereferences form_, so it cannot run before the form is made.
    ConnectHandlers();
    resize(FormLayout::ClientWidth, FormLayout::ClientHeight);
    // Qt holds back the resize event of a window not yet shown, so the columns are placed here
    // once by hand.
    ArrangeColumns(size());
    CentreOnScreen();
}

// The form goes first: it stops the workers' posts before the target and the controls go.
MainWindow::~MainWindow() {
    form_.reset();
}

void MainWindow::CreateBoardColumn() {
    Panel1 = MakePanel(this, "Panel1");
    Panel2 = MakePanel(Panel1, "Panel2");
    DetectButton = MakeButton(Panel2, "DetectButton", tr("Re&detect"),
                              QRect(FormLayout::DetectButtonLeft, 0, FormLayout::DetectButtonWidth,
                                    FormLayout::DetectBarHeight));
    DeviceList = MakeListBox(Panel1, "DeviceList");
    detectButton_ = std::make_unique<QtButton>(*DetectButton);
    deviceList_ = std::make_unique<QtListBox>(*DeviceList);
}

void MainWindow::CreateButtonColumn() {
    Panel3 = MakePanel(this, "Panel3");
    StartInButton =
        MakeButton(Panel3, "StartInButton", tr("&Start"),
                   QRect(0, 0, FormLayout::ButtonColumnWidth, FormLayout::RunButtonHeight));
    // Both run buttons start hidden, and Stop also disabled. This class never shows them again;
    // the form holds the wrappers through which that can be done.
    StartInButton->setVisible(false);
    // The access key is T, as Start already uses S.
    StopButton = MakeButton(Panel3, "StopButton", tr("S&top"),
                            QRect(0, FormLayout::RunButtonHeight, FormLayout::ButtonColumnWidth,
                                  FormLayout::RunButtonHeight));
    StopButton->setVisible(false);
    StopButton->setEnabled(false);
    startInButton_ = std::make_unique<QtButton>(*StartInButton);
    stopButton_ = std::make_unique<QtButton>(*StopButton);
}

void MainWindow::CreateReportColumn() {
    Panel5 = MakePanel(this, "Panel5");
    for (size_t n = 0; n < RepLabel.size(); ++n) {
        auto* label = new QLabel(Panel5);
        label->setObjectName(QStringLiteral("RepLabel%1").arg(n));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Label n sits n line heights down: RepLabel0 at the top, RepLabel2 at twice
        // ReportLineHeight.
        label->setGeometry(0, FormLayout::ReportLineHeight * static_cast<int>(n),
                           FormLayout::ReportColumnWidth, FormLayout::ReportLineHeight);
        label->setFixedSize(FormLayout::ReportColumnWidth, FormLayout::ReportLineHeight);
        RepLabel[n] = label;
        repLabels_[n] = std::make_unique<QtLabel>(*label);
    }
}

void MainWindow::CreateStatusList() {
    StatusList = MakeListBox(this, "StatusList");
    // The log scrolls sideways rather than cut a line off: each line keeps its own width (with
    // uniform sizes the first line's would stand for all of them), none is shortened with an
    // ellipsis.
    StatusList->setUniformItemSizes(false);
    StatusList->setTextElideMode(Qt::ElideNone);
    StatusList->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    statusList_ = std::make_unique<QtListBox>(*StatusList);
}

void MainWindow::CreateTimer() {
    DTCTime = new QTimer(this);
    DTCTime->setObjectName(QStringLiteral("DTCTime"));
    // Setting the interval does not start the timer.
    DTCTime->setInterval(TimerControl::IntervalMs);
    dtcTime_ = std::make_unique<QtTimer>(*DTCTime);
}

// Tab goes from the board list through Redetect, Start and Stop to the log. Each call links a
// pair, so a new control has to be put between two neighbours here; Qt skips hidden and disabled
// ones.
void MainWindow::SetTabOrder() {
    setTabOrder(DeviceList, DetectButton);
    setTabOrder(DetectButton, StartInButton);
    setTabOrder(StartInButton, StopButton);
    setTabOrder(StopButton, StatusList);
}

void MainWindow::ConnectHandlers() {
    TMainForm& form = *form_;
    // Makes a slot from a form method. The slot outlives this function, so it refers to the form
    // object itself, not to the local name, and keeps its own copy of the method pointer.
    const auto guarded = [&form](void (TMainForm::*handler)()) {
        return [&form, handler] { form.Guarded([&form, handler] { (form.*handler)(); }); };
    };
    connect(DetectButton, &QPushButton::clicked, this, guarded(&TMainForm::DetectButtonClick));
    connect(StartInButton, &QPushButton::clicked, this, guarded(&TMainForm::StartButtonClick));
    connect(StopButton, &QPushButton::clicked, this, guarded(&TMainForm::StopButtonClick));
    // Uses the list's own signal, not itemSelectionChanged, so that a board selected by program
    // does not run the click handler.
    connect(DeviceList, &ListBox::UserSelectionChanged, this, guarded(&TMainForm::DeviceListClick));
    connect(DTCTime, &QTimer::timeout, this, guarded(&TMainForm::DTCTimeTimer));
}

void MainWindow::ArrangeColumns(QSize client) {
    const int height = client.height();
    Panel1->setGeometry(0, 0, FormLayout::BoardColumnWidth, height);
    Panel2->setGeometry(0, 0, FormLayout::BoardColumnWidth, FormLayout::DetectBarHeight);
    // A window lower than the detect bar gives the list no height instead of a negative one: a bar
    // of 20 and a height of 15 would give 0, not -5.
    DeviceList->setGeometry(0, FormLayout::DetectBarHeight, FormLayout::BoardColumnWidth,
                            std::max(0, height - FormLayout::DetectBarHeight));
    Panel3->setGeometry(FormLayout::ButtonColumnLeft, 0, FormLayout::ButtonColumnWidth, height);
    Panel5->setGeometry(FormLayout::ReportColumnLeft, 0, FormLayout::ReportColumnWidth, height);
    // The other columns have fixed widths; the log takes whatever width is left, down to 0.
    StatusList->setGeometry(FormLayout::StatusListLeft, 0,
                            std::max(0, client.width() - FormLayout::StatusListLeft), height);
}

void MainWindow::CentreOnScreen() {
    if (const QScreen* where = screen()) {
        // Needs the final size, so it comes after resize. On a free area of 1920 x 1040 at the
        // origin the centre is (959, 519); a 600 x 400 window has its own at (299, 199) and moves
        // to (660, 320).
        move(where->availableGeometry().center() - rect().center());
    }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    ArrangeColumns(event->size());
    QWidget::resizeEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    bool canClose = false;  // a query that failed keeps the window, and the run, going
    form_->Guarded([&] { canClose = form_->FormCloseQuery(); });
    // Qt hides the window for an accepted close event and leaves it open for a refused one.
    event->setAccepted(canClose);
}

// The form must hear of the request before the close, because close() goes through closeEvent,
// where FormCloseQuery still decides.
void MainWindow::Terminate() {
    form_->Guarded([this] { form_->TerminationRequested(); });
    // The run is saved (or its stop is under way), so the close asks nothing.
    close();
}

// Runs waiting Qt events, user input included, so a click or timer handler can run inside the
// caller's own handler; the caller must expect its state to have changed afterwards. The target's
// pending messages follow.
void MainWindow::DispatchPending() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    target_.DeliverPending();
}
