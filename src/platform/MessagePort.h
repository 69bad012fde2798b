#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "platform/MessageTarget.h"

namespace platform {

//! What a worker thread holds instead of the window: it posts here, and the port forwards to
//! the attached target. The window detaches itself before it is destroyed; posts after that
//! are dropped, so a worker that outlives the window never reaches freed memory.
//! Shared (std::shared_ptr) between the window and every worker that posts.
class MessagePort {
public:
    explicit MessagePort(MessageTarget* target = nullptr) : target_(target) {}
    MessagePort(const MessagePort&) = delete;
    MessagePort& operator=(const MessagePort&) = delete;

    static std::shared_ptr<MessagePort> Create(MessageTarget* target) {
        return std::make_shared<MessagePort>(target);
    }

    void Attach(MessageTarget* target) {
        std::unique_lock lock(mutex_);
        target_ = target;
    }
    void Detach() { Attach(nullptr); }

    //! Posts, never waits for the receiver; false when nothing is attached any more.
    //! Posts from several threads go through side by side; only Attach/Detach exclude them.
    bool Post(uint32_t message, uint32_t wParam, uint32_t lParam) {
        std::shared_lock lock(mutex_);
        if (target_ == nullptr) return false;
        target_->Post(message, wParam, lParam);
        return true;
    }

private:
    std::shared_mutex mutex_;  //!< Protects target_ and keeps it alive while posts are under way
    MessageTarget* target_;
};

}  // namespace platform
