#include "form/EventStream.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <utility>
#include <vector>

#include "form/EventLines.h"
#include "platform/ErrorText.h"
#include "platform/TerminationSignals.h"
#include "platform/Thread.h"
#include "platform/Utf8Path.h"

//! Writes the queued lines, a batch at a time, flushing after each batch so that a reader sees
//! every line as soon as it is written. Only this thread ever waits for the reader.
class EventStream::Writer : public platform::Thread {
public:
    Writer(std::shared_ptr<Shared> shared, std::FILE* output, bool owned)
        : shared_(std::move(shared)), output_(output), owned_(owned) {}
    ~Writer() override {
        JoinBeforeDestruction();
        if (owned_) std::fclose(output_);
    }

    //! Why writing failed, and the lines not written since; empty when none failed. Read once
    //! the thread has ended.
    const std::string& Problem() const { return problem_; }
    uint64_t Unwritten() const { return unwritten_; }

protected:
    void Execute() override {
        std::vector<std::string> batch;
        std::unique_lock lock(shared_->mutex);
        while (true) {
            shared_->wake.wait(lock, [&] { return !shared_->lines.empty() || shared_->ending; });
            if (shared_->lines.empty()) return;
            batch.assign(std::make_move_iterator(shared_->lines.begin()),
                         std::make_move_iterator(shared_->lines.end()));
            shared_->lines.clear();
            shared_->writing = true;
            lock.unlock();
            Write(batch);
            lock.lock();
            shared_->writing = false;
            shared_->wake.notify_all();
        }
    }

private:
    void Write(const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
            if (!problem_.empty()) {
                ++unwritten_;
                continue;
            }
            errno = 0;
            if (std::fputs(line.c_str(), output_) < 0 || std::fputc('\n', output_) == EOF) {
                Failed();
                ++unwritten_;
            }
        }
        if (problem_.empty() && std::fflush(output_) != 0) Failed();
    }

    void Failed() {
        problem_ = errno != 0 ? platform::ErrorText(static_cast<uint32_t>(errno))
                              : std::string("the output took no more");
    }

    std::shared_ptr<Shared> shared_;
    std::FILE* output_;
    const bool owned_;
    std::string problem_;
    uint64_t unwritten_ = 0;
};

EventStream::EventStream() : shared_(std::make_shared<Shared>()) {}

EventStream::~EventStream() {
    if (writer_) (void)Finish(0);
}

std::string EventStream::Open(const std::string& target) {
    // A reader that goes away must fail the write, not end the program.
    platform::TerminationSignals::IgnoreBrokenPipes();
    const bool standardOutput = target == "-";
    std::FILE* output = standardOutput ? stdout : platform::OpenStdioFile(target, "wb");
    if (output == nullptr) {
        return "Cannot open the events file \"" + target +
               "\": " + platform::ErrorText(static_cast<uint32_t>(errno));
    }
    writer_ = std::make_unique<Writer>(shared_, output, !standardOutput);
    writer_->Resume();
    return {};
}

void EventStream::Post(std::string line, Kind kind, uint32_t frame, uint32_t code) {
    if (!writer_) return;
    {
        const std::lock_guard lock(shared_->mutex);
        PostHeldLosses();
        std::deque<std::string>& lines = shared_->lines;
        if (kind == Kind::Progress && lines.size() >= Capacity / 2) {
            ++droppedProgress_;
            return;
        }
        if (kind == Kind::Loss && (held_.frames > 0 || lines.size() >= Capacity)) {
            if (held_.frames++ == 0) held_.first = frame;
            held_.last = frame;
            held_.lastCode = code;
            return;
        }
        // Losses held back come before what follows them (a segment's close, the stop), even
        // beyond the queue's bound: one line more for each such line, which are few.
        if (held_.frames > 0) PushHeldLosses();
        lines.push_back(std::move(line));
    }
    shared_->wake.notify_all();
}

uint64_t EventStream::DroppedProgress() const {
    const std::lock_guard lock(shared_->mutex);
    return droppedProgress_;
}

void EventStream::PostHeldLosses() {
    if (held_.frames > 0 && shared_->lines.size() < Capacity) PushHeldLosses();
}

void EventStream::PushHeldLosses() {
    shared_->lines.push_back(
        EventLines::LossesHeldBack(held_.frames, held_.first, held_.last, held_.lastCode));
    held_ = {};
}

void EventStream::Strand(std::unique_ptr<Writer> writer) {
    // The writer is in a write that has not returned (a reader that does not read): it is left
    // to the end of the program, with what it uses, rather than waited for. Kept where it can
    // be reached and never destroyed, since destroying it would wait for it.
    static auto* const stranded = new std::vector<std::unique_ptr<Writer>>;
    stranded->push_back(std::move(writer));
}

std::string EventStream::Finish(uint32_t waitMs) {
    if (!writer_) return {};
    std::unique_lock lock(shared_->mutex);
    // The last losses held back go whatever the queue holds: nothing comes after them.
    if (held_.frames > 0) PushHeldLosses();
    shared_->ending = true;
    shared_->wake.notify_all();
    const bool drained = shared_->wake.wait_for(lock, std::chrono::milliseconds(waitMs), [&] {
        return shared_->lines.empty() && !shared_->writing;
    });
    const size_t waiting = shared_->lines.size() + (shared_->writing ? 1 : 0);
    lock.unlock();
    if (!drained) {
        Strand(std::move(writer_));
        return "Writing the events stopped: the reader took nothing for " + std::to_string(waitMs) +
               " ms; the last " + std::to_string(waiting) + " event lines or more were not written";
    }
    writer_->WaitFor();
    std::string problem;
    if (!writer_->Problem().empty()) {
        problem = "Writing the events failed: " + writer_->Problem() + "; " +
                  std::to_string(writer_->Unwritten()) + " event lines were not written";
    }
    writer_.reset();
    return problem;
}
