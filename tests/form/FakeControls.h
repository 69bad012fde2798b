#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "form/ButtonControl.h"
#include "form/EventPump.h"
#include "form/LabelControl.h"
#include "form/ListBoxControl.h"
#include "form/TMainForm.h"
#include "form/TimerControl.h"
#include "platform/MessageTarget.h"

//! Controls that only keep the state the form gives them, for a test to read back. They are
//! used on the test's thread only, as a face's controls are used on the form's thread.

class FakeButton : public ButtonControl {
public:
    FakeButton(bool enabled, bool visible) : enabled_(enabled), visible_(visible) {}
    void SetEnabled(bool enabled) override { enabled_ = enabled; }
    bool Enabled() const override { return enabled_; }
    void SetVisible(bool visible) override { visible_ = visible; }
    bool Visible() const override { return visible_; }

private:
    bool enabled_;
    bool visible_;
};

class FakeLabel : public LabelControl {
public:
    void SetText(const std::string& text) override { text_ = text; }
    std::string Text() const override { return text_; }

private:
    std::string text_;
};

//! A list box that fails the test when the form selects or reads a line that is not there: a
//! toolkit's list would quietly select nothing instead, and hide the slip.
class FakeListBox : public ListBoxControl {
public:
    void Clear() override {
        lines_.clear();
        selected_ = -1;
    }
    int Add(const std::string& text) override {
        lines_.push_back(text);
        return Count() - 1;
    }
    void Select(int index) override {
        if (index < -1 || index >= Count()) {
            ADD_FAILURE() << "Select(" << index << ") in a list of " << Count() << " lines";
            index = -1;
        }
        selected_ = index;
    }
    int Selected() const override { return selected_; }
    std::string Line(int index) const override {
        if (index < 0 || index >= Count()) {
            ADD_FAILURE() << "Line(" << index << ") in a list of " << Count() << " lines";
            return {};
        }
        return lines_[static_cast<size_t>(index)];
    }
    int Count() const override { return static_cast<int>(lines_.size()); }
    void SetEnabled(bool enabled) override { enabled_ = enabled; }
    bool Enabled() const override { return enabled_; }

    const std::vector<std::string>& Lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
    int selected_ = -1;
    bool enabled_ = true;
};

//! The form's timer on real time: FakeEventPump fires it once an interval has passed since it
//! was started or last fired, as a window's timer fires from its event loop.
class FakeTimer : public TimerControl {
public:
    using Clock = std::chrono::steady_clock;

    void Start() override {
        active_ = true;
        due_ = Clock::now() + std::chrono::milliseconds(IntervalMs);
    }
    void Stop() override { active_ = false; }
    bool Active() const override { return active_; }

    //! True, and the next tick scheduled, when a tick is due at now. Ticks missed while the
    //! test did not dispatch are not made up for.
    bool TakeTick(Clock::time_point now) {
        if (!active_ || now < due_) return false;
        due_ = now + std::chrono::milliseconds(IntervalMs);
        return true;
    }

private:
    bool active_ = false;
    Clock::time_point due_{};
};

//! Where the workers' window messages wait, posted from any thread, until the test's thread
//! dispatches them.
class FakeMessageQueue : public platform::MessageTarget {
public:
    struct Message {
        uint32_t message;
        uint32_t wParam;
        uint32_t lParam;
    };

    void Post(uint32_t message, uint32_t wParam, uint32_t lParam) override {
        std::lock_guard lock(mutex_);
        queue_.push_back({message, wParam, lParam});
    }
    size_t Pending() const {
        std::lock_guard lock(mutex_);
        return queue_.size();
    }
    //! The oldest message queued; false when there is none.
    bool Take(Message& message) {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return false;
        message = queue_.front();
        queue_.pop_front();
        return true;
    }

private:
    mutable std::mutex mutex_;  //!< Protects queue_
    std::deque<Message> queue_;
};

//! The event loop as the form sees it, run only when the test (or the form, while it waits)
//! dispatches: the queued window messages in the order posted, the timer when due, and the
//! user's actions that the test queued with Later(). Each reaches the form guarded, as from a
//! face's loop. Whatever the handlers queue meanwhile waits for the next dispatch, so that a
//! dispatch always ends although workers keep posting.
class FakeEventPump : public EventPump {
public:
    FakeEventPump(FakeMessageQueue& messages, FakeTimer& timer)
        : messages_(messages), timer_(timer) {}

    void Attach(TMainForm& form) { form_ = &form; }

    //! A user's action (a close request, say) for the next dispatch to run.
    void Later(std::function<void()> action) { actions_.push_back(std::move(action)); }

    //! Hands the messages queued now to the form, and nothing else.
    void DeliverMessages() {
        for (size_t n = messages_.Pending(); n > 0; --n) {
            FakeMessageQueue::Message m{};
            if (!messages_.Take(m)) break;
            form_->Guarded([&] { form_->DispatchMessage(m.message, m.wParam, m.lParam); });
        }
    }

    void DispatchPending() override {
        DeliverMessages();
        if (timer_.TakeTick(FakeTimer::Clock::now())) {
            form_->Guarded([&] { form_->DTCTimeTimer(); });
        }
        for (size_t n = actions_.size(); n > 0 && !actions_.empty(); --n) {
            const std::function<void()> action = std::move(actions_.front());
            actions_.pop_front();
            form_->Guarded(action);
        }
    }

private:
    FakeMessageQueue& messages_;
    FakeTimer& timer_;
    TMainForm* form_ = nullptr;
    std::deque<std::function<void()>> actions_;
};
