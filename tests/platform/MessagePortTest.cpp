#include "platform/MessagePort.h"

#include <gtest/gtest.h>

#include "support/RecordingTarget.h"

TEST(MessagePort, ForwardsWhileAttachedAndDropsOnceTheWindowIsGone) {
    std::shared_ptr<platform::MessagePort> port;
    {
        RecordingTarget window;
        port = window.port;
        EXPECT_TRUE(port->Post(1, 2, 3));
        EXPECT_EQ(window.All().size(), 1u);
    }
    // The window has detached itself in its destructor; a worker that still posts is safe.
    EXPECT_FALSE(port->Post(1, 2, 3));
}
