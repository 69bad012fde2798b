#include "HeadlessConsole.h"

#include <QCoreApplication>
#include <cstdio>

#include "MainUnit.h"
#include "platform/PerformanceCounter.h"

namespace {

constexpr int kThroughputLine = 0;
constexpr int kFrameErrorLine = 3;
constexpr int kSaveProgressLine = 4;

void PrintLine(std::FILE* stream, const QString& text) {
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stream);
}

}  // namespace

HeadlessConsole::HeadlessConsole(TMainForm& form, QObject* parent)
    : QObject(parent), form_(form) {
    connect(&form, &TMainForm::statusLineAdded, this, &HeadlessConsole::PrintStatus);
    connect(&form, &TMainForm::reportChanged, this, &HeadlessConsole::PrintReport);
    connect(&form, &TMainForm::runStopped, this, &HeadlessConsole::RunStopped);
}

int HeadlessConsole::Status() const {
    if (form_.LastRunOutcome() == TMainForm::RunOutcome::None) return kUsageOrNoBoard;
    return form_.LastRunOutcome() == TMainForm::RunOutcome::Saved ? kSaved : kNotSaved;
}

void HeadlessConsole::Terminate() {
    if (form_.RunInProgress()) form_.StopButtonClick();
}

void HeadlessConsole::PrintStatus(const QString& text) { PrintLine(stdout, text); }

void HeadlessConsole::PrintReport(int line, const QString& text) {
    if (text.isEmpty()) return;  // the start clears the lines; nothing to tell
    switch (line) {
        case kThroughputLine: {
            const int64_t now = platform::QueryPerformanceCounter();
            if (lastThroughputAt_ != 0 &&
                now - lastThroughputAt_ < platform::QueryPerformanceFrequency()) {
                return;
            }
            lastThroughputAt_ = now;
            PrintLine(stderr, text);
            break;
        }
        case kFrameErrorLine:
            PrintLine(stderr, text);
            break;
        case kSaveProgressLine:
            lastSaveProgress_ = text;
            break;
        default:
            break;
    }
}

void HeadlessConsole::RunStopped() {
    if (!lastSaveProgress_.isEmpty()) PrintLine(stderr, lastSaveProgress_);
    lastSaveProgress_.clear();
    QCoreApplication::exit(Status());
}
