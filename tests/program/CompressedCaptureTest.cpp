// Compressed captures as a user makes them (--compress, held in memory, streamed, in segments)
// and converts them (compress, decompress): the samples read back are the raw run's, zstd -d
// gives the raw file, any range reads alike across zstd frames and segments, the gaps stay
// where they were, and a damaged file is said so in words.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "description/RunIndexFile.h"
#include "description/SeekableZstdWriter.h"
#include "description/Sidecar.h"
#include "export/CaptureReader.h"

namespace {

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

Outcome Digirec(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(DIGIREC_EXE), arguments);
    EXPECT_TRUE(process.waitForFinished(120'000));
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

//! What zstd's own tool makes of a compressed file.
std::string Decompressed(const std::string& path) {
    QProcess zstd;
    zstd.start("zstd", {"-q", "-d", "-c", QString::fromStdString(path)});
    EXPECT_TRUE(zstd.waitForFinished(60'000));
    EXPECT_EQ(zstd.exitCode(), 0) << zstd.readAllStandardError().toStdString();
    return zstd.readAllStandardOutput().toStdString();
}

std::vector<uint16_t> Read(CaptureReader& reader, uint64_t start, size_t count) {
    std::vector<uint16_t> samples(count);
    EXPECT_EQ(reader.Seek(start), "");
    EXPECT_EQ(reader.Read(samples), count) << reader.Problem();
    return samples;
}

// 700 frames, every 50th read failing: 5.7 Mi samples, eleven zstd frames, three segments of
// 4 MiB, and gaps among them.
const QStringList kRun = {"--headless", "-q",         "--frame-limit",
                          "700",        "--simulate", "unpaced,fail-every=50"};

struct ModeCase {
    const char* name;
    QStringList options;
    bool split;
};

void PrintTo(const ModeCase& c, std::ostream* out) {
    *out << c.name;
}

struct CompressedRun : ::testing::TestWithParam<ModeCase> {
    QTemporaryDir folder;
    std::string Path(const char* name) const { return folder.filePath(name).toStdString(); }
};

TEST_P(CompressedRun, ReadsAsTheRawRunAndZstdGivesItsFileBack) {
    const ModeCase& c = GetParam();
    const std::string raw = Path("raw.bin");
    const std::string packed = Path("packed.bin");
    ASSERT_EQ(Digirec(kRun + QStringList{QString::fromStdString(raw)}).status, 3);
    const Outcome run = Digirec(kRun + c.options + QStringList{QString::fromStdString(packed)});
    ASSERT_EQ(run.status, 3) << run.err;
    const std::string rawBytes = Bytes(raw);

    // The files: zstd's tool gives back the raw file, or its segments end to end.
    std::string unpacked;
    if (c.split) {
        EXPECT_FALSE(QFile::exists(QString::fromStdString(packed + ".zst")));
        for (uint32_t k = 1; k <= 3; ++k) {
            const std::string segment = RunIndexFile::SegmentPath(packed, k, true);
            unpacked += Decompressed(segment);
            const Sidecar::ReadResult sidecar = Sidecar::Read(segment + ".json");
            ASSERT_EQ(sidecar.status, Sidecar::ReadResult::Status::Read) << sidecar.problem;
            ASSERT_TRUE(sidecar.record.compressed.has_value()) << segment;
            EXPECT_EQ(sidecar.record.compressed->bytes, Bytes(segment).size());
        }
    } else {
        unpacked = Decompressed(packed + ".zst");
        const Sidecar::ReadResult sidecar = Sidecar::Read(packed + ".zst.json");
        ASSERT_EQ(sidecar.status, Sidecar::ReadResult::Status::Read) << sidecar.problem;
        ASSERT_TRUE(sidecar.record.compressed.has_value());
        EXPECT_EQ(sidecar.record.compressed->bytes, Bytes(packed + ".zst").size());
        EXPECT_EQ(sidecar.record.bytesInFile, rawBytes.size());
    }
    EXPECT_TRUE(unpacked == rawBytes) << "zstd -d does not give back the raw capture";

    const Outcome verify = Digirec(
        {"verify", "--counter", QString::fromStdString(c.split ? packed : packed + ".zst")});
    EXPECT_EQ(verify.status, 0) << verify.out;

    // The one reader: the same samples and gaps as the raw run's, any range alike.
    CaptureReader original;
    ASSERT_EQ(original.Open(raw), "");
    CaptureReader reader;
    ASSERT_EQ(reader.Open(c.split ? packed : packed + ".zst"), "");
    ASSERT_EQ(reader.Samples(), original.Samples());
    EXPECT_EQ(reader.Describe().record.failedFrames.size(),
              original.Describe().record.failedFrames.size());
    for (size_t k = 0; k < original.Describe().record.failedFrames.size(); ++k) {
        EXPECT_EQ(reader.Describe().record.failedFrames[k].atSample,
                  original.Describe().record.failedFrames[k].atSample);
    }
    const uint64_t zstdFrame = SeekableZstdWriter::FrameBytes / 2;
    const uint64_t segment = uint64_t{4} << 19;  // 4 MiB of samples
    const uint64_t last = original.Samples();
    const std::pair<uint64_t, size_t> ranges[] = {
        {0, 1},
        {zstdFrame - 3, 6},
        {3 * zstdFrame - 1, 2},
        {segment - 2, 4},
        {segment - 100, static_cast<size_t>(zstdFrame) + 200},
        {last - 5, 5},
        {0, 1'000'000}};
    for (const auto& [start, count] : ranges) {
        EXPECT_EQ(Read(reader, start, count), Read(original, start, count))
            << "from " << start << ", " << count;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Compressed, CompressedRun,
    ::testing::Values(ModeCase{"InMemory", {"--compress"}, false},
                      ModeCase{"Streamed", {"--compress", "--stream"}, false},
                      ModeCase{"Split", {"--compress", "--split", "4MiB"}, true}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return info.param.name; });

TEST(Compressed, CompressAndDecompressGiveTheSameFileBackAndKeepTheirSource) {
    QTemporaryDir folder;
    const QString capture = folder.filePath("c.bin");
    ASSERT_EQ(Digirec(kRun + QStringList{capture}).status, 3);
    const std::string raw = Bytes(capture.toStdString());
    const std::string sidecar = Bytes(capture.toStdString() + ".json");

    const Outcome compress = Digirec({"compress", capture});
    ASSERT_EQ(compress.status, 0) << compress.err;
    EXPECT_TRUE(QFile::exists(capture)) << "the source is kept";
    EXPECT_TRUE(Decompressed(capture.toStdString() + ".zst") == raw);
    EXPECT_EQ(Digirec({"verify", "--counter", capture + ".zst"}).status, 0);
    // Again: what is there already is never replaced.
    EXPECT_EQ(Digirec({"compress", capture}).status, 1);

    ASSERT_TRUE(QFile::remove(capture));
    ASSERT_TRUE(QFile::remove(capture + ".json"));
    const Outcome decompress = Digirec({"decompress", capture + ".zst"});
    ASSERT_EQ(decompress.status, 0) << decompress.err;
    EXPECT_TRUE(QFile::exists(capture + ".zst")) << "the source is kept";
    EXPECT_TRUE(Bytes(capture.toStdString()) == raw);
    const Sidecar::ReadResult back = Sidecar::Read(capture.toStdString() + ".json");
    ASSERT_EQ(back.status, Sidecar::ReadResult::Status::Read) << back.problem;
    EXPECT_FALSE(back.record.compressed.has_value());
    EXPECT_EQ(Digirec({"verify", "--counter", capture}).status, 0);
    EXPECT_EQ(Digirec({"decompress", capture}).status, 2) << "not a compressed capture";
}

struct DamageCase {
    const char* name;
    //! Spoils the compressed file's bytes.
    void (*spoil)(std::string& file);
    const char* said;  //!< What verify says of it
};

void PrintTo(const DamageCase& c, std::ostream* out) {
    *out << c.name;
}

class DamagedCompressedCapture : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedCompressedCapture, IsSaidInWordsByVerifyAndInspect) {
    const DamageCase& c = GetParam();
    QTemporaryDir folder;
    const QString capture = folder.filePath("c.bin");
    ASSERT_EQ(Digirec(kRun + QStringList{"--compress", capture}).status, 3);
    const std::string path = capture.toStdString() + ".zst";
    std::string bytes = Bytes(path);
    c.spoil(bytes);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

    const Outcome verify = Digirec({"verify", capture + ".zst"});
    EXPECT_EQ(verify.status, 1);
    EXPECT_NE(verify.out.find(c.said), std::string::npos) << verify.out;
    EXPECT_NE(verify.out.find("does NOT hold"), std::string::npos) << verify.out;
    const Outcome inspect = Digirec({"inspect", capture + ".zst"});
    EXPECT_EQ(inspect.status, 1);
    EXPECT_NE(inspect.err.find(c.said), std::string::npos) << inspect.err;
}

INSTANTIATE_TEST_SUITE_P(
    Compressed, DamagedCompressedCapture,
    ::testing::Values(
        DamageCase{"CutShort", [](std::string& f) { f.erase(f.size() / 2); },
                   "is not a complete seekable zstd file: it does not end in a seek table"},
        DamageCase{"AFrameSpoilt",
                   [](std::string& f) {
                       // In the middle of the first frame.
                       f[f.size() / 8] = static_cast<char>(f[f.size() / 8] ^ 0x5A);
                   },
                   "cannot be decompressed"}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

}  // namespace
