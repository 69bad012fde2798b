/*
 * Checks that a guarded call turns an exception into one error box and false, and returns true
 * without a box when the action completes.
 */
#include "form/GuardedCall.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/FakeMessageBoxes.h"

TEST(GuardedCall, ShowsWhatEscapesTheActionAndSaysWhetherItRanToItsEnd) {
    FakeMessageBoxes boxes;
    EXPECT_TRUE(GuardedCall(boxes, [] {}));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(GuardedCall(boxes, [] { throw std::logic_error("start-up failed"); }));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, FakeMessageBoxes::Kind::Error);
    EXPECT_EQ(boxes.shown[0].caption, "digirec");
    EXPECT_EQ(boxes.shown[0].text, "start-up failed");
    // An int carries no message, so the box falls back on a fixed text.
    EXPECT_FALSE(GuardedCall(boxes, [] { throw 42; }));
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text, "An unknown error occurred.");
}
