#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/MessagePort.h"
#include "platform/MessageTarget.h"

//! A window stand-in that records every message posted to it, from any thread.
class RecordingTarget : public platform::MessageTarget {
public:
    struct Message {
        uint32_t id, wParam, lParam;
        bool operator==(const Message&) const = default;
    };

    //! Called on the posting thread for every message (e.g. to slow a writer down on purpose).
    std::function<void(const Message&)> onPost;

    RecordingTarget() : port(platform::MessagePort::Create(this)) {}
    ~RecordingTarget() override { port->Detach(); }

    void Post(uint32_t message, uint32_t wParam, uint32_t lParam) override {
        const Message m{message, wParam, lParam};
        if (onPost) onPost(m);
        std::lock_guard lock(mutex_);
        messages_.push_back(m);
        changed_.notify_all();
    }

    std::vector<Message> All() const {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    std::vector<Message> Of(uint32_t id) const {
        std::vector<Message> result;
        for (const Message& m : All())
            if (m.id == id) result.push_back(m);
        return result;
    }
    //! Waits (up to a generous bound, so a broken pipeline fails instead of hanging) until
    //! at least count messages of that id have arrived.
    bool WaitFor(uint32_t id, size_t count, std::chrono::seconds bound = std::chrono::seconds(60)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, bound, [&] {
            size_t n = 0;
            for (const Message& m : messages_) n += m.id == id;
            return n >= count;
        });
    }

    std::shared_ptr<platform::MessagePort> port;

private:
    mutable std::mutex mutex_;  //!< Protects messages_
    std::condition_variable changed_;
    std::vector<Message> messages_;
};
