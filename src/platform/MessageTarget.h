#pragma once

#include <cstdint>

namespace platform {

//! Receives the private messages that worker threads post to the window. Implemented by the
//! window; called from any thread, so an implementation must only queue, never touch widgets.
class MessageTarget {
public:
    virtual ~MessageTarget() = default;
    virtual void Post(uint32_t message, uint32_t wParam, uint32_t lParam) = 0;
};

}  // namespace platform
