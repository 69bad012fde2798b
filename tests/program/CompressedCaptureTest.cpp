// Compressed captures as a user makes them (--compress, held in memory, streamed, in segments)
// and converts them (compress, decompress): the samples read back are the raw run's, zstd -d
// gives the raw file, any range reads alike across zstd frames and segments, the gaps stay
// where they were, and a damaged file is said so in words.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "description/RunIndexFile.h"
#include "description/SeekableZstdFormat.h"
#include "description/SeekableZstdWriter.h"
#include "description/Sidecar.h"
#include "description/SummaryFile.h"
#include "export/CaptureReader.h"

namespace {

// Runs the digirec executable as a child process and checks the compressed captures it leaves by
// three independent routes: zstd's own tool, the CaptureReader linked into the test, and digirec's
// verify command. Helpers turn a path into bytes or unpacked bytes. The parameterised tests then
// record the same simulated run into a temporary folder, convert, spoil or truncate the result,
// and compare. The expected counts, such as three segments or a last one of 1,425,408 samples,
// follow from the shared run arguments, so changing those means working the numbers out again.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Blocks until the program ends or two minutes pass. The wait is checked with EXPECT, which does
// not leave the function, so the caller still gets an Outcome to compare and print.
Outcome Digirec(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(DIGIREC_EXE), arguments);
    EXPECT_TRUE(process.waitForFinished(120'000));
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

// A file that cannot be opened reads as an empty string, not as an error. A caller that compares
// two files has to check that they exist if a missing one must not pass for an empty one.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

//! What zstd's own tool makes of a compressed file.
std::string Decompressed(const std::string& path) {
    // The tool is found through PATH, so the machine running these tests needs zstd installed.
    // With -c it writes to standard output, which leaves the test folder as digirec left it.
    QProcess zstd;
    zstd.start("zstd", {"-q", "-d", "-c", QString::fromStdString(path)});
    EXPECT_TRUE(zstd.waitForFinished(60'000));
    EXPECT_EQ(zstd.exitCode(), 0) << zstd.readAllStandardError().toStdString();
    return zstd.readAllStandardOutput().toStdString();
}

// The vector is sized before the read because Read fills the room it is given and returns how many
// samples it got. A short read fails here, with the reader's own words, before the caller compares
// contents.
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

// One way of recording compressed. The split flag tells the test where to look: numbered segments
// beside an index when true, one file with .zst added to the capture's name when false.
struct ModeCase {
    const char* name;
    QStringList options;
    bool split;
};

// GoogleTest finds this by argument type and uses it to print the parameter. Without it a failure
// would show the struct as raw bytes. It has to stay in the namespace of the type.
void PrintTo(const ModeCase& c, std::ostream* out) {
    *out << c.name;
}

// GoogleTest makes a new fixture for each case, so each has its own folder, removed with the
// fixture. The fixed file names raw.bin and packed.bin cannot meet those of another case.
struct CompressedRun : ::testing::TestWithParam<ModeCase> {
    QTemporaryDir folder;
    std::string Path(const char* name) const { return folder.filePath(name).toStdString(); }
};

// Records the run twice, raw and compressed, and holds one against the other. This rests on the
// simulated board giving the same samples and failing the same reads both times. The failed reads
// are also why a good run is expected to exit with 3 here and not 0.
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
        // The segments are numbered from 1 and joined in that order, since only then is the joined
        // text comparable with the raw file. The bound of 3 comes from the run: 11,239,424 bytes
        // at 4,194,304 to a segment is two full ones and a rest.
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
        // The sidecar keeps two sizes apart: compressed->bytes is the size of the .zst file on
        // disk, and bytesInFile the size of the samples once unpacked, hence equal to the raw
        // file's.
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
    // A split run is opened by the capture name given at recording, and its segments are found
    // from there. A single compressed file is opened by its own .zst name.
    ASSERT_EQ(reader.Open(c.split ? packed : packed + ".zst"), "");
    ASSERT_EQ(reader.Samples(), original.Samples());
    EXPECT_EQ(reader.Describe().record.failedFrames.size(),
              original.Describe().record.failedFrames.size());
    for (size_t k = 0; k < original.Describe().record.failedFrames.size(); ++k) {
        EXPECT_EQ(reader.Describe().record.failedFrames[k].atSample,
                  original.Describe().record.failedFrames[k].atSample);
    }
    // A sample takes two bytes, so a zstd frame of 1,048,576 bytes holds 524,288 samples. The
    // ranges below count in samples, not bytes.
    const uint64_t zstdFrame = SeekableZstdWriter::FrameBytes / 2;
    const uint64_t segment = uint64_t{4} << 19;  // 4 MiB of samples
    const uint64_t last = original.Samples();
    // The ranges sit on the seams. Starting at segment - 100 = 2,097,052 and taking 524,488
    // samples ends 100 samples past the next frame boundary at 2,621,440, so that one read takes
    // the tail of one frame, a whole frame and the head of a third. In the split run it also
    // passes from the first segment to the second.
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

// The lambda makes the case's name the end of the test's name, so names must be unique within the
// suite and made of letters, digits or underscores.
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

    // Both the raw file and its sidecar go before decompress runs, so what stands under those
    // names afterwards can only have come from the conversion.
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
    // Status 2 means the input is of the wrong kind, while the second compress above ended with 1
    // because its output was there already. Scripts can tell the two apart, so the numbers matter
    // as much as the failure.
    EXPECT_EQ(Digirec({"decompress", capture}).status, 2) << "not a compressed capture";
}

// A way to damage a finished file and the words expected for it. The same words must appear in
// what verify writes to standard output and in what inspect writes to standard error.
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
    // The stream is a temporary, destroyed at the end of this statement, so the bytes are flushed
    // and the file closed before digirec opens it. The sidecar is left as recorded.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

    const Outcome verify = Digirec({"verify", capture + ".zst"});
    EXPECT_EQ(verify.status, 1);
    EXPECT_NE(verify.out.find(c.said), std::string::npos) << verify.out;
    EXPECT_NE(verify.out.find("does NOT hold"), std::string::npos) << verify.out;
    const Outcome inspect = Digirec({"inspect", capture + ".zst"});
    EXPECT_EQ(inspect.status, 1);
    EXPECT_NE(inspect.err.find(c.said), std::string::npos) << inspect.err;
}

// CutShort keeps the first half, which loses the seek table at the end of the file. AFrameSpoilt
// changes one byte an eighth of the way in and keeps the size: the seek table stays readable, and
// the damage shows only when the frame around that byte is decompressed.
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

//! Every file of a run, by name: its index, and each segment kept with its sidecar and summary.
std::map<std::string, std::string> RunFiles(const std::string& capture) {
    std::map<std::string, std::string> files;
    const RunIndexFile::ReadResult index = RunIndexFile::Read(RunIndexFile::PathFor(capture));
    EXPECT_EQ(index.status, RunIndexFile::ReadResult::Status::Read) << index.problem;
    const std::filesystem::path folder = std::filesystem::path(capture).parent_path();
    // The index goes under the fixed key "index" and not its file name, which lets a caller pass
    // over it when it walks the segment files.
    files["index"] = Bytes(RunIndexFile::PathFor(capture));
    for (const SegmentEntry& entry : index.index.segments) {
        // A segment let go stays listed in the index but has no files to collect, so looking for
        // them would fail the check below.
        if (entry.state == SegmentEntry::State::LetGo) continue;
        const std::string path = (folder / entry.file).string();
        for (const std::string& file : {path, Sidecar::PathFor(path), SummaryFile::PathFor(path)}) {
            // Bytes gives an empty string for a missing file. Without this check a file missing
            // both before and after a conversion would compare as equal.
            EXPECT_TRUE(std::filesystem::exists(file)) << file;
            files[std::filesystem::path(file).filename().string()] = Bytes(file);
        }
    }
    return files;
}

// The segments count includes those let go: with 6 made and 4 let go, the index lists 6 entries
// and two still have files.
struct SplitCase {
    const char* name;
    QStringList options;
    size_t segments;  //!< Segments made
    size_t letGo;     //!< Of them, let go
};

void PrintTo(const SplitCase& c, std::ostream* out) {
    *out << c.name;
}

struct ConvertedRun : ::testing::TestWithParam<SplitCase> {
    QTemporaryDir folder;
};

TEST_P(ConvertedRun, GoesToZstdAndBackByteForByteAndKeepsItsSource) {
    const SplitCase& c = GetParam();
    const QString capture = folder.filePath("run.bin");
    const std::string path = capture.toStdString();
    ASSERT_EQ(Digirec(kRun + c.options + QStringList{capture}).status, 3);
    // Taken before the first conversion, this snapshot is what the run must match byte for byte
    // after going to zstd and back.
    const std::map<std::string, std::string> source = RunFiles(path);

    const Outcome compress = Digirec({"compress", capture});
    ASSERT_EQ(compress.status, 0) << compress.err;
    EXPECT_NE(compress.out.find("the index names the new files"), std::string::npos)
        << compress.out;
    const RunIndexFile::ReadResult index = RunIndexFile::Read(RunIndexFile::PathFor(path));
    ASSERT_EQ(index.status, RunIndexFile::ReadResult::Status::Read) << index.problem;
    ASSERT_EQ(index.index.segments.size(), c.segments);
    for (const SegmentEntry& entry : index.index.segments) {
        // The index holds bare file names, relative to its own folder, so the path made from the
        // segment's number is reduced to its last part before the two are compared.
        const std::string raw =
            std::filesystem::path(RunIndexFile::SegmentPath(path, entry.index)).filename().string();
        if (entry.state == SegmentEntry::State::LetGo) {
            EXPECT_EQ(entry.file, raw) << "a segment let go keeps the name it had";
            continue;
        }
        EXPECT_EQ(entry.file, raw + ".zst");
        EXPECT_TRUE(
            Decompressed(folder.filePath(QString::fromStdString(entry.file)).toStdString()) ==
            source.at(raw))
            << entry.file;
        EXPECT_TRUE(source.contains(raw)) << "the source is kept";
    }
    const Outcome verify = Digirec({"verify", "--counter", capture});
    EXPECT_EQ(verify.status, 0) << verify.out;
    // A source segment reads alone: the index names it no more.
    const QString first = QString::fromStdString(RunIndexFile::SegmentPath(path, c.letGo + 1));
    // Numbers start at 1 and the oldest segments are let go first, so letGo + 1 is the first one
    // that still has a file: segment 5 in the SomeLetGo case, segment 1 in the others.
    const Outcome alone = Digirec({"verify", first});
    EXPECT_EQ(alone.status, 0) << alone.out;
    EXPECT_NE(alone.out.find("no longer lists"), std::string::npos) << alone.out;
    EXPECT_EQ(Digirec({"compress", capture}).status, 2) << "compressed already";

    // As a user who no longer wants the raw files removes them.
    for (const auto& [name, bytes] : source) {
        // The index has to stay: there is one for the run, it names the .zst files by now, and
        // decompress starts from it.
        if (name == "index") continue;
        ASSERT_TRUE(QFile::remove(folder.filePath(QString::fromStdString(name))));
    }
    const Outcome decompress = Digirec({"decompress", capture});
    ASSERT_EQ(decompress.status, 0) << decompress.err;
    // The samples, the sidecars, the summaries and the index: as recorded.
    EXPECT_TRUE(RunFiles(path) == source);
    const Outcome again = Digirec({"verify", "--counter", capture});
    EXPECT_EQ(again.status, 0) << again.out;
}

// The run has 686 good frames of 8,192 samples, which is 11,239,424 bytes. At 2 MiB to a segment
// that makes five full ones and a rest, so 6, and keeping 2 lets 4 go. One of 1 GiB holds the
// whole run.
INSTANTIATE_TEST_SUITE_P(
    Compressed, ConvertedRun,
    ::testing::Values(SplitCase{"Split", {"--split", "4MiB"}, 3, 0},
                      SplitCase{"OneSegment", {"--split", "1GiB"}, 1, 0},
                      SplitCase{"SomeLetGo", {"--split", "2MiB", "--keep", "2"}, 6, 4}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

//! The compressed frames of a file in zstd's seekable format, by its seek table: their sizes.
std::vector<uint64_t> FrameSizes(const std::string& file) {
    using F = SeekableZstdFormat;
    // Works back from the end of the file: the footer is last and begins with the number of
    // frames, and the table's entries lie directly before it, each beginning with the compressed
    // size of its frame. The file must be whole, as nothing here checks for a footer.
    const auto* end = reinterpret_cast<const uint8_t*>(file.data() + file.size());
    const uint32_t frames = F::GetU32(end - F::FooterBytes);
    const uint8_t* entry = end - F::FooterBytes - size_t{frames} * F::EntryBytes;
    std::vector<uint64_t> sizes;
    for (uint32_t k = 0; k < frames; ++k) sizes.push_back(F::GetU32(entry + k * F::EntryBytes));
    return sizes;
}

// A point at which writing stopped. The function gets the compressed sizes of the frames, so a cut
// can be placed inside or between them whatever the compression made of the samples.
struct CrashCase {
    const char* name;
    //! The bytes of the file left, by the sizes of its frames and of the whole file.
    uint64_t (*left)(const std::vector<uint64_t>& frames, uint64_t file);
    size_t framesKept;
    const char* said;  //!< What the repair says it cut
};

void PrintTo(const CrashCase& c, std::ostream* out) {
    *out << c.name;
}

class CrashedCompressedSegment : public ::testing::TestWithParam<CrashCase> {};

TEST_P(CrashedCompressedSegment, KeepsItsWholeFramesAndSaysWhatWasCut) {
    const CrashCase& c = GetParam();
    QTemporaryDir folder;
    const QString capture = folder.filePath("c.bin");
    const std::string path = capture.toStdString();
    ASSERT_EQ(Digirec(kRun + QStringList{"--compress", "--split", "4MiB", capture}).status, 3);
    const std::string last = RunIndexFile::SegmentPath(path, 3, true);
    const std::string whole = Bytes(last);
    const std::vector<uint64_t> frames = FrameSizes(whole);
    // 1,425,408 samples: two zstd frames of 524,288 and one of 376,832.
    ASSERT_EQ(frames.size(), 3u);
    // Unpacked before the file is cut, as this is what the frames kept by the repair are compared
    // with later.
    const std::string content = Decompressed(last);
    CaptureReader before;
    ASSERT_EQ(before.Open(path), "");
    // The last segment's place in the whole run, counted in samples. Two full segments of
    // 2,097,152 come before it, so it starts at 4,194,304.
    const uint64_t firstOfLast = before.Pieces().back().first;

    // As a kill while the last segment was written leaves it: frames and no seek table, the
    // sidecar open and knowing its first frame, the index not ended.
    std::filesystem::resize_file(last, c.left(frames, whole.size()));
    Sidecar::ReadResult sidecar = Sidecar::Read(last + ".json");
    ASSERT_EQ(sidecar.status, Sidecar::ReadResult::Status::Read) << sidecar.problem;
    sidecar.record.segment->open = true;
    sidecar.record.compressed.reset();
    sidecar.record.stopReason = StopReason::Split;
    // The sidecar and the index are both set to one frame's worth, 524,288 samples, whatever the
    // file really holds. With two whole frames left this is too little and with none it is too
    // much, so the repair passes only if it counts the frames in the file.
    sidecar.record.samplesInFile = SeekableZstdWriter::FrameBytes / 2;
    sidecar.record.bytesInFile = SeekableZstdWriter::FrameBytes;
    ASSERT_EQ(Sidecar::Write(last + ".json", sidecar.record), "");
    RunIndexFile::ReadResult index = RunIndexFile::Read(RunIndexFile::PathFor(path));
    ASSERT_EQ(index.status, RunIndexFile::ReadResult::Status::Read) << index.problem;
    // This is a reference into the index read above, so the changes are in what is written back
    // below.
    SegmentEntry& open = index.index.segments.back();
    open.state = SegmentEntry::State::Open;
    open.samples = SeekableZstdWriter::FrameBytes / 2;
    open.bytes = SeekableZstdWriter::FrameBytes;
    open.checksum.clear();
    open.closedUtc.clear();
    index.index.ended = false;
    ASSERT_EQ(RunIndexFile::Write(RunIndexFile::PathFor(path), index.index, false), "");

    // Tried before the repair on purpose: a run whose index is not ended must be refused, and the
    // same command must succeed once the repair is done.
    const Outcome refused = Digirec({"decompress", capture});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("the run did not end"), std::string::npos) << refused.err;

    const Outcome repair = Digirec({"verify", "--repair", "--counter", capture});
    EXPECT_EQ(repair.status, 0) << repair.out;
    // Every frame but the last holds a mebibyte of samples.
    const uint64_t kept =
        std::min<uint64_t>(c.framesKept * SeekableZstdWriter::FrameBytes, content.size()) / 2;
    // Two frames kept are 2,097,152 bytes, or 1,048,576 samples. Three would come to 3,145,728
    // bytes, but the last frame is a short one, so the count is held to the content's 2,850,816
    // bytes, or 1,425,408 samples.
    EXPECT_NE(repair.out.find("kept its " + std::to_string(c.framesKept) + " whole zstd frames"),
              std::string::npos)
        << repair.out;
    EXPECT_NE(repair.out.find(c.said), std::string::npos) << repair.out;
    EXPECT_EQ(Digirec({"verify", "--counter", capture}).status, 0);

    CaptureReader after;
    ASSERT_EQ(after.Open(path), "") << "zstd -d and digirec read the same";
    ASSERT_EQ(after.Samples(), firstOfLast + kept);
    const std::string unpacked = Decompressed(last);
    EXPECT_TRUE(unpacked == content.substr(0, 2 * kept));
    // When no whole frame was left the segment unpacks to nothing and the run ends where the
    // segment starts, so there is no sample to read back.
    if (kept > 0) {
        std::vector<uint16_t> expected(static_cast<size_t>(kept));
        // The unpacked content is a string of bytes, and copying it into 16-bit samples avoids
        // reading it through a pointer of another type.
        std::memcpy(expected.data(), content.data(), 2 * kept);
        EXPECT_EQ(Read(after, firstOfLast, static_cast<size_t>(kept)), expected);
    }
    // Put right, the run converts as any run that ended.
    const Outcome decompress = Digirec({"decompress", capture});
    EXPECT_EQ(decompress.status, 0) << decompress.err;
    EXPECT_EQ(Digirec({"verify", "--counter", capture}).status, 0);
}

// The cuts move forward through the file. Half of the first frame leaves nothing to keep, and a
// cut in the third leaves two. Taking 5 bytes off the end spoils only the seek table, so three
// frames stay. In the last case the file is complete and only its sidecar and index still call it
// open, so the repair has nothing to cut.
INSTANTIATE_TEST_SUITE_P(
    Compressed, CrashedCompressedSegment,
    ::testing::Values(
        CrashCase{"BeforeAnyWholeFrame",
                  [](const std::vector<uint64_t>& f, uint64_t) { return f[0] / 2; }, 0,
                  "of a zstd frame cut short, which would have held 524,288 samples"},
        CrashCase{"BetweenFrames",
                  [](const std::vector<uint64_t>& f, uint64_t) { return f[0] + f[1]; }, 2,
                  "nothing followed them"},
        CrashCase{"MidFrame",
                  [](const std::vector<uint64_t>& f, uint64_t) { return f[0] + f[1] + f[2] / 3; },
                  2, "of a zstd frame cut short, which would have held 376,832 samples"},
        CrashCase{"InItsSeekTable",
                  [](const std::vector<uint64_t>&, uint64_t file) { return file - 5; }, 3,
                  "of a seek table that is not this file's whole one (half written)"},
        CrashCase{"AfterItsSeekTable",
                  [](const std::vector<uint64_t>&, uint64_t file) { return file; }, 3,
                  "it ended in their seek table already"}),
    [](const ::testing::TestParamInfo<CrashCase>& info) { return info.param.name; });

}  // namespace
