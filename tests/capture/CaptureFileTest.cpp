/*
 * Runs CaptureFile against real files in the temporary folder. Open claims the path without
 * touching what it holds, Rewrite discards the earlier content, Write adds the new one, and Close
 * removes a file that Open created and that was never rewritten. Each of these steps returns 0 on
 * success or an error code that ErrorText puts into words.
 */
#include "capture/CaptureFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/Pipeline.h"

namespace {

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Wraps the text as a span of one piece that points into the caller's string, without a copy.
uint32_t WriteText(CaptureFile& file, const std::string& text) {
    const CaptureFile::Piece piece{text.data(), text.size()};
    return file.Write({&piece, 1});
}

}  // namespace

TEST(CaptureFile, AFileTheRunMadeAndNeverWroteIsRemovedAgain) {
    struct Case {
        const char* name;
        bool existedBefore;
        bool rewritten;
        const char* left;  //!< What the path holds after Close; null: nothing
    };
    const Case cases[] = {
        {"NewAndUnwritten", false, false, nullptr},
        {"NewAndWritten", false, true, "new"},
        // An earlier capture survives a run that saves nothing...
        {"EarlierAndUnwritten", true, false, "earlier capture"},
        // ...and is replaced whole, not partly overwritten, by one that does.
        {"EarlierAndWritten", true, true, "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = TempPath("capture.bin");
        // A file left by the previous case would make a new path look like an existing one.
        std::filesystem::remove(path);
        if (c.existedBefore) Put(path, "earlier capture");
        CaptureFile file;
        ASSERT_EQ(file.Open(path), 0u);
        EXPECT_TRUE(std::filesystem::exists(path)) << "held from the start";
        if (c.rewritten) {
            ASSERT_EQ(file.Rewrite(), 0u);
            ASSERT_EQ(WriteText(file, "new"), 0u);
        }
        ASSERT_EQ(file.Close(), 0u);
        EXPECT_EQ(std::filesystem::exists(path), c.left != nullptr);
        if (c.left != nullptr) {
            // The old text has 15 bytes and the new one 3, so a partial overwrite would read
            // "newlier capture" and fail here.
            EXPECT_EQ(Contents(path), c.left);
        }
    }
}

TEST(CaptureFile, IsHeldByOneRunAtATime) {
    const std::string path = TempPath("capture.bin");
    std::filesystem::remove(path);
    CaptureFile first;
    ASSERT_EQ(first.Open(path), 0u);
    ASSERT_EQ(first.Rewrite(), 0u);
    ASSERT_EQ(WriteText(first, "first"), 0u);

    // The hold works between two objects of one process too, so no second process is needed to
    // test it.
    CaptureFile second;
    EXPECT_EQ(second.Open(path), CaptureFile::InUse);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(second.OpenError(), CaptureFile::InUse);
    EXPECT_NE(CaptureFile::ErrorText(CaptureFile::InUse).find("in use by another digirec run"),
              std::string::npos);

    ASSERT_EQ(first.Close(), 0u);
    EXPECT_EQ(Contents(path), "first") << "the refused run changed nothing";
    EXPECT_EQ(second.Open(path), 0u) << "free again once the first run let go";
}

TEST(CaptureFile, APathThatCannotBeOpenedSaysWhyAndLeavesNothing) {
    const std::string path = TempPath("no/such/folder/capture.bin");
    CaptureFile file;
    EXPECT_NE(file.Open(path), 0u);
    EXPECT_NE(file.OpenError(), 0u);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(CaptureFile::ErrorText(file.OpenError()).empty());
    // Closing after a failed Open is no error, so a caller need not ask first whether the file was
    // opened.
    EXPECT_EQ(file.Close(), 0u);
    EXPECT_FALSE(std::filesystem::exists(path));
}
