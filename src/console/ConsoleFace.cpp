#include "console/ConsoleFace.h"

#include <cstdio>
#include <utility>

#include "console/ConsoleOutput.h"
#include "form/RunEvents.h"
#include "form/RunSummary.h"
#include "form/TMainForm.h"
#include "platform/File.h"
#include "platform/Terminal.h"
#include "platform/TerminationSignals.h"

ConsoleFace::ConsoleFace(DeviceLibrary& library, std::string captureFile, const RunOptions& options,
                         platform::TerminationSignals* termination)
    // With --quiet the log stays off standard output; the summary and errors still show.
    : statusList_(options.quiet ? nullptr : stdout,
                  [this](std::FILE* stream, const std::string& text) {
                      reports_.PrintAbove(stream, text);
                  }),
      termination_(termination) {
    if (platform::IsTerminal(stderr)) reports_.UseStatusLine(stderr);
    std::array<LabelControl*, 6> labels{};
    for (size_t n = 0; n < labels.size(); ++n) labels[n] = &repLabels_[n];
    form_ = std::make_unique<TMainForm>(
        library, std::move(captureFile),
        FormControls{detectButton_, deviceList_, startInButton_, stopButton_, labels, statusList_,
                     dtcTime_, boxes_, *this, messages_});
    // Nobody would see a capture go to waste: a run without its file does not start.
    form_->RunWithoutCaptureFile = false;
    // A log kept off standard output (--quiet) leaves standard error the only place where a
    // script learns why a run failed: every error goes there then.
    form_->SetErrorOutput(
        [this](const std::string& text) { reports_.PrintAbove(stderr, "digirec: " + text); },
        options.quiet);
    quiet_ = options.quiet;
    form_->Options = options;
    form_->Termination = termination;
}

// The form goes first: it stops the workers' posts before the queue and the controls go.
ConsoleFace::~ConsoleFace() {
    // Requests from now on no longer reach this face.
    if (termination_) termination_->Forward(nullptr);
    form_.reset();
}

void ConsoleFace::RequestStop() {
    stopRequested_ = true;
    messages_.Wake();
}

FaceOutcome ConsoleFace::Run(const std::string& deviceError) {
    if (!deviceError.empty()) form_->LogStatus(deviceError);
    form_->Guarded([&] { form_->FormCreate(); });
    if (termination_) termination_->Forward([this] { RequestStop(); });
    if (!form_->RunInProgress() && form_->DeviceIndex == -1) {
        ConsoleOutput::PrintLine(stderr, "digirec: no board present");
    }
    while (form_->RunInProgress()) {
        messages_.WaitUntil(dtcTime_.Due());
        DispatchPending();
    }
    reports_.RunStopped();
    PrintSummary();
    return {Status(), form_->ThreadsLeftRunning()};
}

void ConsoleFace::DispatchPending() {
    // Only what is queued now: a handler may dispatch again (the stop sequence does), and
    // workers that keep posting must not keep this call from returning.
    messages_.Deliver([this](const platform::MessageQueue::Message& m) {
        form_->Guarded([&] { form_->DispatchMessage(m.message, m.wParam, m.lParam); });
    });
    if (dtcTime_.TakeTick(ConsoleTimer::Clock::now())) {
        form_->Guarded([&] { form_->DTCTimeTimer(); });
    }
    reports_.Progress(form_->Progress());
    // As closing the window and answering Yes; during a stop already under way it does
    // nothing more.
    if (stopRequested_.exchange(false)) form_->Guarded([&] { form_->TerminationRequested(); });
}

void ConsoleFace::PrintSummary() const {
    // Only a run that got as far as its stop has a record.
    const auto& record = form_->LastRunRecord();
    if (Status() == kNotSaved) {
        // The reason is in the log, which may be going to a file nobody watches: the status
        // alone would leave a script's caller guessing.
        // A run that did not start left a file there as it was, or made none.
        const std::string what =
            record ? "the capture in " + form_->CaptureFileName + " is incomplete or missing"
                   : "the run did not start, and " + UntouchedText();
        // Quiet, the log's errors have been printed above this line already.
        ConsoleOutput::PrintLine(
            stderr, "digirec: " + what + (quiet_ ? "" : "; the log on standard output says why"));
        return;
    }
    if (!record || Status() == kUsageOrNoBoard) return;
    for (const std::string& line :
         RunSummaryLines(*record, form_->LastCaptureFilesText(), form_->LastSidecar())) {
        ConsoleOutput::PrintLine(stderr, line);
    }
}

std::string ConsoleFace::UntouchedText() const {
    const std::string& file = form_->CaptureFileName;
    // A capture folder whose new file could not be made leaves no file to name.
    if (file.empty()) return "no capture file was made in " + form_->Options.captureFolder;
    return file + (platform::File::Exists(file) ? " is as it was" : " was not created");
}

int ConsoleFace::Status() const {
    return RunEvents::ExitStatusOf(form_->LastRunOutcome());
}
