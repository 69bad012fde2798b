// The sidecar: what a capture says about itself, written so that a reader never sees half of
// it, and read back with a plain word for each way it can be unusable.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "description/Sidecar.h"
#include "description/Xxh3Checksum.h"
#include "support/Pipeline.h"

// The reference value: xxhash.h's own code, compiled here for any x86-64.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace {

// Gives the tests a record whose figures agree with each other, because Read refuses a sidecar
// whose counts contradict its lists or whose sample count does not match its bytes. Change one
// figure here and its partner has to follow. The text the record produces is also the raw material
// of WrittenWith, so new values here can mean new search strings in the table of unusable cases.
// The samples per frame are left at the record's default, which that table expects to be written
// as 8192.
RunRecord SampleRecord() {
    RunRecord r;
    r.digirecVersion = "1.2.3";
    // Letters outside ASCII and a space, so that the name comes back whole only if writing and
    // reading treat the text's encoding alike.
    r.captureFile = "größe 1.bin";
    r.sampleClockHz = 8e6;
    r.boardIndex = 2;
    r.boardName = "Board A";
    r.productId = 0x0D10;
    r.simulated = true;
    r.simulationSettings = "end=800000,fail-every=7";
    r.streamed = true;
    r.startedUtc = "2026-12-16T10:00:00.000Z";
    r.stoppedUtc = "2026-12-16T10:00:01.500Z";
    r.durationSeconds = 1.5;
    r.stopReason = StopReason::BoardSilent;
    r.framesRead = 10;
    r.framesWritten = 9;
    r.framesFailed = 2;
    // Two entries for framesFailed = 2, as a list this short has to hold all the failed frames. In
    // each entry the second value is the code and the third the sample position, which the round
    // trip checks on the entry with code 1117.
    r.failedFrames = {{6, 31, 49152, 0}, {13, 1117, 98304, 0}};
    r.framesShort = 1;
    r.shortFrames = {{3, 0, 24576, 4096}};
    r.framesOddByteCount = 1;
    r.overruns = 1;
    r.framesNotKept = 1;
    r.framesFailedAfterStop = 1;
    r.stalledSinceUtc = "2026-12-16T10:00:01.250Z";
    // Nine frames written, one of them short: 8 * 8192 + 4096 = 69,632 samples. At two bytes a
    // sample that makes 139,264 bytes, and over 1.5 seconds about 46,421.3 samples a second.
    r.samplesInFile = 69632;
    r.bytesInFile = 139264;
    r.averageSamplesPerSecond = 46421.3;
    r.checksumAlgorithm = "XXH3-64";
    r.checksum = "0123456789abcdef";
    return r;
}

void WriteText(const std::string& path, const std::string& text) {
    // Binary mode keeps the bytes as given, with no line ends translated. The stream is a
    // temporary, so it is flushed and closed at the end of this statement and the file is complete
    // before a test reads it.
    std::ofstream(path, std::ios::binary) << text;
}

TEST(Sidecar, ReadsBackEverythingItWrote) {
    const std::string path = TempPath("cap.bin.json");
    const RunRecord written = SampleRecord();
    // Write answers with the words of a problem, empty on success. Asserted rather than expected,
    // since the read below means nothing without the file.
    ASSERT_EQ(Sidecar::Write(path, written, true), "");
    const Sidecar::ReadResult read = Sidecar::Read(path);
    ASSERT_EQ(read.status, Sidecar::ReadResult::Status::Read) << read.problem;
    const RunRecord& r = read.record;
    EXPECT_EQ(r.captureFile, written.captureFile);
    EXPECT_EQ(r.sampleClockHz, 8e6);
    EXPECT_EQ(r.productId, 0x0D10u);
    EXPECT_EQ(r.simulationSettings, written.simulationSettings);
    EXPECT_TRUE(r.streamed);
    EXPECT_EQ(r.stopReason, StopReason::BoardSilent);
    // The size is asserted before the entries are indexed: a shorter list would otherwise be read
    // past its end.
    ASSERT_EQ(r.failedFrames.size(), 2u);
    EXPECT_EQ(r.failedFrames[1].code, 1117u);
    EXPECT_EQ(r.failedFrames[1].atSample, 98304u);
    ASSERT_EQ(r.shortFrames.size(), 1u);
    EXPECT_EQ(r.shortFrames[0].samples, 4096u);
    EXPECT_EQ(r.bytesInFile, written.bytesInFile);
    EXPECT_EQ(r.checksum, written.checksum);
    EXPECT_EQ(r.framesFailedAfterStop, 1u);
    EXPECT_EQ(r.stalledSinceUtc, written.stalledSinceUtc);
    // Nothing is left beside it: the temporary file was renamed into place.
    size_t files = 0;
    // Counts whatever lies in the sidecar's directory, under any name, so a leftover is found
    // without knowing what the temporary file is called. This relies on TempPath giving a path in
    // a directory that holds nothing else.
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
        ++files;
    }
    EXPECT_EQ(files, 1u);
}

TEST(Sidecar, ReadsACountBeyondAListCutAtItsLength) {
    // A run with more failed frames than a sidecar lists: the list holds the first 1,000.
    RunRecord written = SampleRecord();
    // A list filled to its limit may have been cut, so a count of 1100 beside 1,000 entries is
    // accepted. Below the limit the two have to be equal: the case MoreFailedThanAWholeListHolds
    // has 3 beside a list of 2 and is refused. Both tests together pin down where the strict check
    // stops.
    written.failedFrames.assign(RunRecord::NotesKept, {6, 31, 49152, 0});
    written.framesFailed = 1100;
    const std::string path = TempPath("cap.bin.json");
    ASSERT_EQ(Sidecar::Write(path, written), "");
    const Sidecar::ReadResult read = Sidecar::Read(path);
    ASSERT_EQ(read.status, Sidecar::ReadResult::Status::Read) << read.problem;
    EXPECT_EQ(read.record.framesFailed, 1100u);
}

TEST(Sidecar, ReadsFramesFromOneSampleToTheLargestItAllows) {
    // Both ends of the allowed range and the usual size between them: 1 << 20 is 1,048,576, the
    // largest frame. The neighbours just outside, 0 and 1,048,577, are refused in the cases
    // NoSamplesPerFrame and FramesJustTooLarge, so a bound moved by one in either direction fails
    // a test.
    for (const uint32_t perFrame : {1u, 8192u, 1u << 20}) {
        RunRecord written = SampleRecord();
        written.samplesPerFrame = perFrame;
        const std::string path = TempPath("cap.bin.json");
        ASSERT_EQ(Sidecar::Write(path, written), "");
        const Sidecar::ReadResult read = Sidecar::Read(path);
        ASSERT_EQ(read.status, Sidecar::ReadResult::Status::Read) << read.problem;
        EXPECT_EQ(read.record.samplesPerFrame, perFrame);
    }
}

TEST(Sidecar, AnExternalClockIsSaidAsSuchNotAsZeroHertz) {
    RunRecord record = SampleRecord();
    // In the record, 0 Hz stands for an external clock whose rate is not known. The JSON turns it
    // into null beside a source of "external", so that nobody divides by it or takes it for a
    // measured rate.
    record.sampleClockHz = 0.0;
    const std::string json = Sidecar::ToJson(record);
    EXPECT_NE(json.find("\"source\": \"external\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"hz\": null"), std::string::npos) << json;
}

//! The sidecar SampleRecord gives, with its text from replaced by to: one value made wrong.
std::string WrittenWith(const std::string& from, const std::string& to) {
    std::string text = Sidecar::ToJson(SampleRecord());
    const size_t at = text.find(from);
    // Without this, a from that no longer occurs in the JSON, say after a change of spacing or of
    // a key, would go unnoticed and leave a case testing a text other than the one it describes.
    // Only the first occurrence is replaced, so from has to be long enough to hit the intended
    // value.
    if (at == std::string::npos) throw std::invalid_argument("the sidecar has no " + from);
    return text.replace(at, from.size(), to);
}

// One sidecar that cannot be used, with the status and words Read should give for it. The name
// becomes part of the test's name, so it has to be unique in the table and made of letters, digits
// and underscores, as GoogleTest requires.
struct UnusableCase {
    const char* name;
    std::optional<std::string> text;  //!< std::nullopt: no file at all
    Sidecar::ReadResult::Status status;
    const char* said;  //!< a part of the problem's words
};

// GoogleTest finds this by argument type and prints the name for a failing case instead of the
// bytes of the struct.
void PrintTo(const UnusableCase& c, std::ostream* out) {
    *out << c.name;
}

class UnusableSidecarTest : public ::testing::TestWithParam<UnusableCase> {};

TEST_P(UnusableSidecarTest, IsToldApartAndSaidInWords) {
    const UnusableCase& c = GetParam();
    const std::string path = TempPath("cap.bin.json");
    // With no text nothing is written, and Read meets a path without a file. That holds only if
    // TempPath does not hand back a directory where an earlier case left its sidecar.
    if (c.text) WriteText(path, *c.text);
    const Sidecar::ReadResult read = Sidecar::Read(path);
    EXPECT_EQ(read.status, c.status);
    EXPECT_NE(read.problem.find(c.said), std::string::npos) << read.problem;
    // The words are the user's: none of the JSON library's own ("[json.exception...]").
    EXPECT_EQ(read.problem.find("json.exception"), std::string::npos) << read.problem;
}

// The short texts are written out by hand; the others are a good sidecar with one thing changed,
// so that nothing else can be the reason for the refusal. NotesAreNoList keeps the JSON valid by
// giving the old list a new key, "x". ProductIdNotHex ends in the letter O, not a zero.
// SamplesNotHalfTheBytes sets 69,631 against 139,264 / 2 = 69,632. LaterVersion has no fields
// besides its format and is still reported as a later version, so the version has to be judged
// before the other fields are looked for.
INSTANTIATE_TEST_SUITE_P(
    Sidecar, UnusableSidecarTest,
    ::testing::Values(
        UnusableCase{"Missing", std::nullopt, Sidecar::ReadResult::Status::Missing, "no sidecar"},
        UnusableCase{"NotJson", "{ \"format\": ", Sidecar::ReadResult::Status::Unreadable,
                     "cannot be read"},
        UnusableCase{"SomeOtherJson", R"({"format": {"name": "x", "version": 1}})",
                     Sidecar::ReadResult::Status::Unreadable, "not a digirec sidecar"},
        UnusableCase{"FieldMissing",
                     R"({"format": {"name": "digirec capture sidecar", "version": 1}})",
                     Sidecar::ReadResult::Status::Unreadable, "cannot be read"},
        // Each value wrong or missing is named by where it is in the file.
        UnusableCase{"FormatMissing", R"({"frames": {"read": 1}})",
                     Sidecar::ReadResult::Status::Unreadable,
                     "not a digirec sidecar: it has no \"format\""},
        UnusableCase{"NotAnObject", "[1, 2]", Sidecar::ReadResult::Status::Unreadable,
                     "not a digirec sidecar: it is not an object"},
        UnusableCase{"VersionMissing", R"({"format": {"name": "digirec capture sidecar"}})",
                     Sidecar::ReadResult::Status::Unreadable, "it has no \"format.version\""},
        UnusableCase{"NestedFieldMissing", WrittenWith("\"overruns\"", "\"overrun\""),
                     Sidecar::ReadResult::Status::Unreadable, "it has no \"frames.overruns\""},
        UnusableCase{"CountIsText", WrittenWith("\"read\": 10", "\"read\": \"10\""),
                     Sidecar::ReadResult::Status::Unreadable,
                     "cannot be read: \"frames.read\" is not a number"},
        UnusableCase{"NameIsANumber", WrittenWith("\"Board A\"", "7"),
                     Sidecar::ReadResult::Status::Unreadable, "\"board.name\" is not text"},
        UnusableCase{"NotesAreNoList",
                     WrittenWith("\"short_frames\": [", "\"short_frames\": \"none\", \"x\": ["),
                     Sidecar::ReadResult::Status::Unreadable,
                     "\"frames.short_frames\" is not a list"},
        UnusableCase{"NegativeCode", WrittenWith("\"code\": 1117", "\"code\": -1"),
                     Sidecar::ReadResult::Status::Unreadable,
                     "\"frames.failed_frames[1].code\" is not a whole number from 0 to 4294967295"},
        UnusableCase{"FractionalCount", WrittenWith("\"overruns\": 1", "\"overruns\": 1.5"),
                     Sidecar::ReadResult::Status::Unreadable,
                     "\"frames.overruns\" is not a whole number"},
        UnusableCase{"ProductIdNotHex", WrittenWith("\"0x0D10\"", "\"0xD1O\""),
                     Sidecar::ReadResult::Status::Unreadable,
                     "\"board.product_id\" is not a hexadecimal number"},
        // Values of the right kind that the format forbids, each named.
        UnusableCase{"BigEndian", WrittenWith("\"little-endian\"", "\"big-endian\""),
                     Sidecar::ReadResult::Status::Unreadable,
                     "\"samples.byte_order\" is \"big-endian\": the format's samples are "
                     "little-endian"},
        UnusableCase{"EightBitSamples",
                     WrittenWith("\"bits_per_sample\": 16", "\"bits_per_sample\": 8"),
                     Sidecar::ReadResult::Status::Unreadable,
                     "\"samples.bits_per_sample\" is 8: the format's samples are 16 bits each"},
        // Each failed frame is a gap of this many samples, which exports fill in.
        UnusableCase{"NoSamplesPerFrame",
                     WrittenWith("\"samples_per_frame\": 8192", "\"samples_per_frame\": 0"),
                     Sidecar::ReadResult::Status::Unreadable,
                     "\"samples.samples_per_frame\" is 0: a frame holds 1 to 1,048,576 samples"},
        UnusableCase{
            "HugeFrames",
            WrittenWith("\"samples_per_frame\": 8192", "\"samples_per_frame\": 4294967295"),
            Sidecar::ReadResult::Status::Unreadable,
            "\"samples.samples_per_frame\" is 4294967295: a frame holds 1 to"},
        UnusableCase{"FramesJustTooLarge",
                     WrittenWith("\"samples_per_frame\": 8192", "\"samples_per_frame\": 1048577"),
                     Sidecar::ReadResult::Status::Unreadable,
                     "\"samples.samples_per_frame\" is 1048577"},
        UnusableCase{"EightChannels", WrittenWith("\"channels\": 16", "\"channels\": 8"),
                     Sidecar::ReadResult::Status::Unreadable, "\"samples.channels\" is 8"},
        UnusableCase{"VersionZero", WrittenWith("\"version\": 1", "\"version\": 0"),
                     Sidecar::ReadResult::Status::Unreadable,
                     "\"format.version\" is 0: versions start at 1"},
        UnusableCase{"NegativeClock", WrittenWith("\"hz\": 8000000.0", "\"hz\": -8000000.0"),
                     Sidecar::ReadResult::Status::Unreadable,
                     "\"sample_clock.hz\" is -8000000.0: a clock runs at more than 0 Hz"},
        UnusableCase{"SamplesNotHalfTheBytes",
                     WrittenWith("\"samples\": 69632", "\"samples\": 69631"),
                     Sidecar::ReadResult::Status::Unreadable,
                     "\"file.samples\" is 69,631 where \"file.bytes\" holds 69,632"},
        UnusableCase{"MoreFailedThanAWholeListHolds", WrittenWith("\"failed\": 2", "\"failed\": 3"),
                     Sidecar::ReadResult::Status::Unreadable,
                     "\"frames.failed\" is 3 where \"frames.failed_frames\" lists 2 (a list of "
                     "fewer than 1,000 holds them all)"},
        UnusableCase{"FewerShortThanListed", WrittenWith("\"short\": 1", "\"short\": 0"),
                     Sidecar::ReadResult::Status::Unreadable,
                     "\"frames.short\" is 0 where \"frames.short_frames\" lists 1"},
        UnusableCase{"LaterVersion",
                     R"({"format": {"name": "digirec capture sidecar", "version": 2}})",
                     Sidecar::ReadResult::Status::LaterVersion, "format version 2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Xxh3Checksum, FedPieceByPieceEqualsXxhashsOwnValueOfTheWhole) {
    std::vector<uint8_t> bytes(300'000);
    // A fixed pattern that repeats after 256 bytes, so a failure can be reproduced exactly.
    for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>(k * 7 + 3);
    Xxh3Checksum whole;
    whole.Update(bytes.data(), bytes.size());
    Xxh3Checksum pieces;
    // A piece is one byte longer than 16 KiB, so piece k starts k bytes past a multiple of 16,384
    // and the cuts fall at changing places inside the hash's own blocks. Eighteen whole pieces
    // make 294,930 bytes and the last one holds the remaining 5,070, which is why the length is
    // cut to what is left: a full piece would read past the end of the vector.
    for (size_t at = 0; at < bytes.size(); at += 16385) {
        pieces.Update(bytes.data() + at, std::min<size_t>(16385, bytes.size() - at));
    }
    EXPECT_EQ(pieces.Value(), whole.Value());
    // xxhash.h's portable code in one go; the checksum may take the AVX2 code.
    EXPECT_EQ(whole.Value(), XXH3_64bits(bytes.data(), bytes.size()));
    // The published value for no bytes at all, as xxhsum -H3 prints it for an empty file.
    EXPECT_EQ(Xxh3Checksum().Hex(), "2d06800538d394c2");
}

}  // namespace
