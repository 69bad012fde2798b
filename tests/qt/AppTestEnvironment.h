#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "qt/Application.h"
#include "support/FakeMessageBoxes.h"

//! The one application object of the test process, created before the first test and
//! destroyed after the last. Its error boxes go to ErrorBoxes(), which tests clear first.
class AppTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;

    static FakeMessageBoxes& ErrorBoxes();
    static Application& App();
};
