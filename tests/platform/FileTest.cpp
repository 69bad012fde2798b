#include "platform/File.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using platform::File;

TEST(File, AWriteOfMorePiecesThanOneCallTakesArrivesWholeAndInOrder) {
    // Pieces of 0 to 6 bytes, so that empty ones fall at the start of the first call's batch,
    // inside it and across the boundaries between calls, where a miscount would drop, repeat
    // or stop at a piece.
    const size_t count = 2 * File::PiecesPerCall() + 5;
    std::vector<std::string> texts;
    std::string expected;
    for (size_t i = 0; i < count; ++i) {
        texts.emplace_back(i % 7, static_cast<char>('a' + i % 26));
        expected += texts.back();
    }
    std::vector<File::Piece> pieces;
    for (const std::string& text : texts) pieces.push_back({text.data(), text.size()});

    const std::string path = ::testing::TempDir() + "digirec_file_pieces.bin";
    std::remove(path.c_str());
    {
        File file;
        ASSERT_EQ(file.Open(path), 0u);
        ASSERT_EQ(file.Truncate(), 0u);
        ASSERT_EQ(file.Write(pieces), 0u);
        ASSERT_EQ(file.Close(), 0u);
    }
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), expected);
    in.close();
    std::remove(path.c_str());
}
