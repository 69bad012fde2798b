#include "capture/CaptureFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/LocalTime.h"

namespace {

namespace fs = std::filesystem;

class CaptureFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A folder for each test: CTest runs them side by side.
        root_ = fs::path(::testing::TempDir()) /
                (std::string("digirec_capture_folder_") +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_;
    const std::chrono::system_clock::time_point start_ = std::chrono::system_clock::now();
};

TEST_F(CaptureFolderTest, MakesTheFolderAndANewFileForEachRunOfTheSameSecond) {
    const CaptureFolder folder((root_ / "a" / "b").string());
    const std::string stem = "digirec_" + platform::LocalTimeForFileName(start_);
    // An earlier capture of that second, with content: it must stay as it is.
    const std::string first = folder.NewCapture(start_);
    std::ofstream(first) << "earlier capture";

    const std::string second = folder.NewCapture(start_);
    const std::string third = folder.NewCapture(start_);
    EXPECT_EQ(fs::path(first).filename(), stem + ".bin");
    EXPECT_EQ(fs::path(second).filename(), stem + "-2.bin");
    EXPECT_EQ(fs::path(third).filename(), stem + "-3.bin");
    EXPECT_EQ(fs::file_size(first), 15u);
    EXPECT_EQ(fs::file_size(second), 0u);  // claimed, empty, for the run to write
}

TEST_F(CaptureFolderTest, TheFileNameFollowsTheFolderAfterOneSeparator) {
    // The system's own separator where the folder ends without one ("\\" on Windows), and no
    // second one where it ends with either.
    const char native = static_cast<char>(fs::path::preferred_separator);
    const std::string name = "digirec_" + platform::LocalTimeForFileName(start_) + ".bin";
    int folders = 0;
    for (const std::string& ending : {std::string(), std::string("/"), std::string(1, native)}) {
        const std::string given = (root_ / ("runs" + std::to_string(++folders))).string() + ending;
        const std::string separator = ending.empty() ? std::string(1, native) : std::string();
        EXPECT_EQ(CaptureFolder(given).NewCapture(start_), given + separator + name);
    }
}

TEST_F(CaptureFolderTest, AFolderThatCannotBeMadeIsNamedInTheError) {
    fs::create_directories(root_);
    std::ofstream(root_ / "file") << "not a folder";
    const std::string where = (root_ / "file" / "runs").string();
    try {
        CaptureFolder(where).NewCapture(start_);
        FAIL() << "made a capture below a file";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("cannot make a new capture file in \"" + where),
                  std::string::npos)
            << error.what();
    }
}

}  // namespace
