// Compressed captures in zstd's seekable format: what the writer puts out reads back byte for
// byte, any range from the frames that hold it, and a file cut short or damaged is said so in
// words.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "description/SeekableZstdReader.h"
#include "description/SeekableZstdWriter.h"
#include "description/Xxh3Checksum.h"

namespace {

constexpr size_t kFrame = SeekableZstdWriter::FrameBytes;

//! Samples of a UART-like line: mostly idle, a byte now and then, so that the frames compress
//! and yet differ from one another.
std::vector<uint8_t> Content(size_t bytes) {
    // Every 4,099 bytes a burst of 40 changing bytes interrupts the 0xFF. A frame's 1,048,576
    // bytes are no multiple of 4,099, so the bursts shift from frame to frame: the second frame
    // starts 3,331 bytes into a cycle and meets its first burst 768 bytes in. A frame returned in
    // place of another would therefore not compare equal.
    std::vector<uint8_t> content(bytes);
    for (size_t k = 0; k < bytes; ++k)
        content[k] = static_cast<uint8_t>(k % 4099 < 40 ? (k * 7) >> 3 : 0xFF);
    return content;
}

std::string Scratch(const std::string& name) {
    return (std::filesystem::path(::testing::TempDir()) / name).string();
}

//! content written in pieces of piece bytes to path; the file's bytes.
std::vector<uint8_t> WriteSeekable(const std::vector<uint8_t>& content, const std::string& path,
                                   size_t piece = 100'000) {
    std::vector<uint8_t> file;
    // The sink returns an error code, 0 for success, and the writer hands it on from Write.
    SeekableZstdWriter writer([&file](const void* data, size_t bytes) {
        const auto* from = static_cast<const uint8_t*>(data);
        file.insert(file.end(), from, from + bytes);
        return uint32_t{0};
    });
    // Pieces need not line up with frames: with 100,000 bytes a piece, the first frame ends inside
    // the eleventh. The last piece is cut to what is left, and empty content makes no call at all,
    // so Finish alone writes that file.
    for (size_t at = 0; at < content.size(); at += piece)
        EXPECT_EQ(writer.Write(content.data() + at, std::min(piece, content.size() - at)), 0u);
    EXPECT_EQ(writer.Finish(), 0u);
    EXPECT_EQ(writer.FileBytes(), file.size());
    Xxh3Checksum checksum;
    // The writer's checksum covers the compressed file as the sink received it, not the content.
    checksum.Update(file.data(), file.size());
    EXPECT_EQ(writer.FileChecksum().Hex(), checksum.Hex());
    // The stream is a temporary, so it is flushed and closed by the end of this statement and the
    // path can be read as soon as the function returns.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    return file;
}

std::vector<uint8_t> ReadRange(SeekableZstdReader& reader, uint64_t offset, size_t bytes) {
    std::vector<uint8_t> out(bytes);
    const std::string problem = reader.Read(offset, out.data(), bytes);
    EXPECT_EQ(problem, "");
    return out;
}

//! The Windows build has no zstd library: there the format is neither written nor read.
template <typename Base>
struct NeedsZstd : Base {
    // A skip in SetUp keeps gtest from running the test's body. The template lets plain and
    // parameterised suites share this check.
    void SetUp() override {
        if (!SeekableZstdWriter::Available()) GTEST_SKIP() << "this build has no zstd library";
    }
};

// A plain TEST, because the fixture would skip it in the very build it is for. Two bytes are far
// short of a frame, so Write still returns 0 and the failure shows at Finish.
TEST(SeekableZstd, WithoutAZstdLibraryNothingIsWrittenAndTheWriterSaysWhy) {
    if (SeekableZstdWriter::Available()) GTEST_SKIP() << "this build has a zstd library";
    SeekableZstdWriter writer([](const void*, size_t) { return uint32_t{0}; });
    const uint8_t sample[2] = {1, 2};
    EXPECT_EQ(writer.Write(sample, 2), 0u);
    EXPECT_EQ(writer.Finish(), SeekableZstdWriter::CompressionFailed);
    EXPECT_EQ(writer.FileBytes(), 0u);
}

struct RoundTripCase {
    const char* name;
    size_t bytes;
    size_t frames;
};

void PrintTo(const RoundTripCase& c, std::ostream* out) {
    *out << c.name;
}

class SeekableZstdRoundTrip : public NeedsZstd<::testing::TestWithParam<RoundTripCase>> {};

TEST_P(SeekableZstdRoundTrip, ReadsBackEveryByteAndAnyRangeAcrossFrames) {
    const RoundTripCase& c = GetParam();
    const std::vector<uint8_t> content = Content(c.bytes);
    const std::string path = Scratch(std::string(c.name) + ".bin.zst");
    WriteSeekable(content, path);

    SeekableZstdReader reader;
    ASSERT_EQ(reader.Open(path), "");
    EXPECT_EQ(reader.ContentBytes(), c.bytes);
    EXPECT_EQ(reader.Frames(), c.frames);
    EXPECT_EQ(ReadRange(reader, 0, c.bytes), content);
    // Ranges that start and end on either side of a frame's end, read in any order (the frame
    // kept from the last read must not stand in for another).
    for (const uint64_t boundary : {kFrame, 2 * kFrame}) {
        // Of the sizes below only TwoAndAHalf gets past this line; the others end before five
        // bytes beyond the boundary.
        if (boundary + 5 > c.bytes) continue;
        // For the first boundary the starts are 1,048,571, 1,048,576 and 1. The first range takes
        // five bytes from each of two frames, the second lies wholly in the later one, and the
        // third goes back to the earlier one, which a stale kept frame would answer wrongly.
        for (const uint64_t start : {boundary - 5, boundary, boundary - kFrame + 1}) {
            const std::vector<uint8_t> got = ReadRange(reader, start, 10);
            EXPECT_TRUE(
                std::equal(got.begin(), got.end(), content.begin() + static_cast<long>(start)))
                << "from " << start;
        }
    }
    std::filesystem::remove(path);
}

// The frame count is the size divided by the frame size, rounded up: 2,621,440 bytes make 3
// frames. Exactly one frame of content must not leave an empty second one behind, and no content
// makes no frame.
INSTANTIATE_TEST_SUITE_P(SeekableZstd, SeekableZstdRoundTrip,
                         ::testing::Values(RoundTripCase{"Empty", 0, 0},
                                           RoundTripCase{"OneByte", 1, 1},
                                           RoundTripCase{"JustUnderAFrame", kFrame - 1, 1},
                                           RoundTripCase{"OneFrame", kFrame, 1},
                                           RoundTripCase{"OneByteOver", kFrame + 1, 2},
                                           RoundTripCase{"TwoAndAHalf", 5 * kFrame / 2, 3}),
                         [](const ::testing::TestParamInfo<RoundTripCase>& info) {
                             return info.param.name;
                         });

using SeekableZstdFile = NeedsZstd<::testing::Test>;

// Needs the zstd command on the path. The seek table sits in a skippable frame, which a standard
// decoder passes over, so the tool gives back the content alone.
TEST_F(SeekableZstdFile, TheStandardToolGivesBackTheContent) {
    const std::vector<uint8_t> content = Content(3 * kFrame + 12345);
    const std::string path = Scratch("tool.bin.zst");
    WriteSeekable(content, path, 7777);
    const std::string out = Scratch("tool.bin");
    // The command has no -f, so an output left from an earlier run would stand in its way.
    std::filesystem::remove(out);
    ASSERT_EQ(std::system(("zstd -q -d '" + path + "' -o '" + out + "'").c_str()), 0);
    std::ifstream in(out, std::ios::binary);
    const std::vector<uint8_t> back{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(back, content);
    std::filesystem::remove(path);
    std::filesystem::remove(out);
}

struct DamageCase {
    const char* name;
    //! Spoils the file's bytes.
    void (*spoil)(std::vector<uint8_t>& file);
    //! What the open or the read says after the path (its start).
    const char* said;
    bool opens;  //!< The seek table is whole: the damage shows when the frame is read
};

void PrintTo(const DamageCase& c, std::ostream* out) {
    *out << c.name;
}

class SeekableZstdDamage : public NeedsZstd<::testing::TestWithParam<DamageCase>> {};

TEST_P(SeekableZstdDamage, IsSaidInWords) {
    const DamageCase& c = GetParam();
    const std::string path = Scratch(std::string(c.name) + ".bin.zst");
    // Exactly two whole frames: the cases below count their offsets back from the file's end past
    // two table entries.
    std::vector<uint8_t> file = WriteSeekable(Content(2 * kFrame), path);
    c.spoil(file);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));

    SeekableZstdReader reader;
    std::string problem = reader.Open(path);
    if (c.opens) {
        ASSERT_EQ(problem, "");
        std::vector<uint8_t> out(10);
        // Content byte kFrame + 3 lies in the second frame, the one that is spoilt, so the read
        // has to decompress it.
        problem = reader.Read(kFrame + 3, out.data(), out.size());
    }
    EXPECT_THAT(problem, ::testing::StartsWith(path + ": " + c.said));
    std::filesystem::remove(path);
}

// For two frames the file ends in 33 bytes: an 8-byte skippable frame header, two entries of 8
// bytes and a 9-byte footer. Counting back, size - 5 is the footer's descriptor byte, size - 25
// the low byte of the first frame's compressed size, and size - 29 the low byte of the skippable
// frame's length, which the flip turns from 25 into 24.
INSTANTIATE_TEST_SUITE_P(
    SeekableZstd, SeekableZstdDamage,
    ::testing::Values(
        DamageCase{"CutShort", [](std::vector<uint8_t>& f) { f.pop_back(); },
                   "is not a complete seekable zstd file: it does not end in a seek table (was "
                   "it cut short, or never finished?)",
                   false},
        DamageCase{"NoTable",
                   [](std::vector<uint8_t>& f) { f.erase(f.end() - (8 + 2 * 8 + 9), f.end()); },
                   "is not a complete seekable zstd file: it does not end in a seek table (was "
                   "it cut short, or never finished?)",
                   false},
        DamageCase{"Tiny", [](std::vector<uint8_t>& f) { f.erase(f.begin() + 3, f.end()); },
                   "is not a complete seekable zstd file: it holds only 3 bytes", false},
        DamageCase{"ReservedBits", [](std::vector<uint8_t>& f) { f[f.size() - 5] = 0x04; },
                   "is not a complete seekable zstd file: the seek table's reserved bits are set",
                   false},
        DamageCase{"FrameSizesWrong", [](std::vector<uint8_t>& f) { f[f.size() - 9 - 16] ^= 0x01; },
                   "is not a complete seekable zstd file: its frames hold ", false},
        DamageCase{"TableLengthWrong",
                   [](std::vector<uint8_t>& f) { f[f.size() - 9 - 16 - 4] ^= 0x01; },
                   "is not a complete seekable zstd file: the seek table is not in a skippable "
                   "frame of its length",
                   false},
        DamageCase{"SecondFrameSpoilt",
                   [](std::vector<uint8_t>& f) {
                       // The second frame's content checksum, its last four bytes.
                       const size_t tableStart = f.size() - 8 - 2 * 8 - 9;
                       // The compressed data and the table stay whole, so the file opens and only
                       // the comparison of checksums after decompression can notice.
                       f[tableStart - 2] ^= 0xFF;
                   },
                   "frame 1 (content bytes 1,048,576 on) cannot be decompressed: Restored data "
                   "doesn't match checksum",
                   true}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

TEST_F(SeekableZstdFile, AFailedWriteKeepsTheWholeFramesAndWhatIsCutTo) {
    // The second frame's write fails (a full disk); the writer is cut back to 1.5 frames of
    // content, and what follows its whole first frame goes out with the finish.
    const std::vector<uint8_t> content = Content(2 * kFrame);
    std::vector<uint8_t> file;
    int writes = 0;
    SeekableZstdWriter writer([&](const void* data, size_t bytes) {
        // The first call stores frame 0, the second fails without storing anything, and later
        // calls succeed again. The code must come back from Write unchanged.
        if (++writes == 2) return uint32_t{28};
        const auto* from = static_cast<const uint8_t*>(data);
        file.insert(file.end(), from, from + bytes);
        return uint32_t{0};
    });
    EXPECT_EQ(writer.Write(content.data(), content.size()), 28u);
    EXPECT_EQ(writer.ContentWritten(), kFrame);
    // The first frame is already in the file, so a cut inside it is refused. The cut to 1,572,864
    // bytes falls in content the writer still holds after the failed write.
    EXPECT_FALSE(writer.CutTo(kFrame - 1));
    EXPECT_TRUE(writer.CutTo(3 * kFrame / 2));
    // The frame that failed must not be counted, or the file's size would be wrong from here on.
    EXPECT_EQ(writer.FileBytes(), file.size());
    // Finish has to store the remaining half frame as well as the seek table, which the reader
    // below confirms by finding 1.5 frames of content.
    EXPECT_EQ(writer.Finish(), 0u);
    const std::string path = Scratch("cut.bin.zst");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    SeekableZstdReader reader;
    ASSERT_EQ(reader.Open(path), "");
    ASSERT_EQ(reader.ContentBytes(), 3 * kFrame / 2);
    EXPECT_EQ(ReadRange(reader, 0, 3 * kFrame / 2),
              std::vector<uint8_t>(content.begin(), content.begin() + 3 * kFrame / 2));
    std::filesystem::remove(path);
}

}  // namespace
