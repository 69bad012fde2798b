// digirec verify: a capture checked against its sidecar, each way it can fail to hold told
// apart from the others.

#include "commands/CaptureVerifier.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "commands/CounterCheck.h"
#include "description/Sidecar.h"
#include "description/Xxh3Checksum.h"
#include "support/Pipeline.h"
#include "support/VerdictText.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using Problem = CaptureVerifier::Problem;

//! A capture of the simulated board's counter, 3 frames and a half, with one failed frame
//! (its 8192 samples missing after the first frame), and its sidecar.
struct CaptureOnDisk {
    std::string path = TempPath("cap.bin");
    std::vector<uint16_t> samples;
    RunRecord record;

    CaptureOnDisk() {
        for (uint32_t k = 0; k < 8192 * 4 + 4096; ++k) {
            if (k < 8192 || k >= 2 * 8192) samples.push_back(static_cast<uint16_t>(k));
        }
        record.captureFile = "cap.bin";
        record.framesFailed = 1;
        record.failedFrames = {{1, 31, 8192, 0}};
        record.framesShort = 1;
        record.shortFrames = {{4, 0, 3 * 8192, 4096}};
        record.checksumAlgorithm = "XXH3-64";
        WriteCapture();
        Describe();
    }
    ~CaptureOnDisk() {
#ifndef _WIN32
        if (pipeHeld >= 0) ::close(pipeHeld);
#endif
    }
    //! A sidecar that tells the samples as they are now: their length and checksum.
    void Describe() {
        record.bytesInFile = samples.size() * 2;
        record.samplesInFile = samples.size();
        Xxh3Checksum checksum;
        checksum.Update(samples.data(), samples.size() * 2);
        record.checksum = checksum.Hex();
        EXPECT_EQ(Sidecar::Write(Sidecar::PathFor(path), record), "");
    }
    void WriteCapture() {
        // Whatever an earlier, interrupted run left there (a pipe would block the write).
        std::filesystem::remove(path);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(samples.data()),
                   static_cast<std::streamsize>(samples.size() * 2));
    }
    CaptureVerifier::Verdict Verify(bool counter = true) const {
        return CaptureVerifier::Check({path, counter});
    }

    int pipeHeld = -1;  //!< A pipe's end held open, so that a reader of the pipe never waits
};

TEST(CaptureVerifier, ACleanCaptureHoldsWithItsGapsExplained) {
    const CaptureOnDisk capture;
    const CaptureVerifier::Verdict verdict = capture.Verify();
    EXPECT_TRUE(verdict.Holds()) << VerdictText(verdict);
    EXPECT_NE(VerdictText(verdict).find("except at the 2 gaps the sidecar lists"),
              std::string::npos)
        << VerdictText(verdict);
}

struct DamageCase {
    const char* name;
    std::function<void(CaptureOnDisk&)> damage;
    std::set<Problem> problems;
    const char* said;  //!< a part of what the verdict says
};

void PrintTo(const DamageCase& c, std::ostream* out) {
    *out << c.name;
}

class DamageTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamageTest, IsFoundAndNamed) {
    CaptureOnDisk capture;
    GetParam().damage(capture);
    const CaptureVerifier::Verdict verdict = capture.Verify();
    EXPECT_EQ(verdict.problems, GetParam().problems) << VerdictText(verdict);
    EXPECT_NE(VerdictText(verdict).find(GetParam().said), std::string::npos)
        << VerdictText(verdict);
}

void Rewrite(CaptureOnDisk& c, const std::function<void(std::vector<uint16_t>&)>& change) {
    change(c.samples);
    c.WriteCapture();
}

std::vector<DamageCase> Damages() {
    std::vector<DamageCase> cases = {
        DamageCase{"OneChangedByte",
                   [](CaptureOnDisk& c) { Rewrite(c, [](auto& s) { s[20000] ^= 0x0100; }); },
                   // The counter sees the changed sample too.
                   {Problem::Changed, Problem::CounterBroken},
                   "has changed"},
        DamageCase{"Truncated",
                   [](CaptureOnDisk& c) { Rewrite(c, [](auto& s) { s.pop_back(); }); },
                   {Problem::Truncated},
                   "truncated"},
        DamageCase{"BytesAppended",
                   [](CaptureOnDisk& c) { std::ofstream(c.path, std::ios::app) << "x"; },
                   {Problem::Extended},
                   "1 bytes more"},
        DamageCase{"SidecarMissing",
                   [](CaptureOnDisk& c) { std::filesystem::remove(Sidecar::PathFor(c.path)); },
                   {Problem::SidecarMissing},
                   "no sidecar"},
        DamageCase{"SidecarOfALaterVersion",
                   [](CaptureOnDisk& c) {
                       std::ofstream(Sidecar::PathFor(c.path))
                           << R"({"format": {"name": "digirec capture sidecar", "version": 7}})";
                   },
                   {Problem::SidecarLaterVersion},
                   "format version 7"},
        DamageCase{"CaptureMissing",
                   [](CaptureOnDisk& c) { std::filesystem::remove(c.path); },
                   {Problem::CaptureMissing},
                   "missing"},
        // With its sidecar gone too, it is still the capture that is missing.
        DamageCase{"CaptureAndSidecarMissing",
                   [](CaptureOnDisk& c) {
                       std::filesystem::remove(c.path);
                       std::filesystem::remove(Sidecar::PathFor(c.path));
                   },
                   {Problem::CaptureMissing},
                   "there is no capture file "},
        // Samples swapped keep the length and, here, a checksum made for the swapped file:
        // only the counter can tell.
        DamageCase{"AnUnexplainedCounterBreak",
                   [](CaptureOnDisk& c) {
                       Rewrite(c, [](auto& s) { std::swap(s[20000], s[20001]); });
                       c.Describe();
                   },
                   {Problem::CounterBroken},
                   "breaks 3 times where the sidecar lists no gap: at sample 20,000"}};
#ifndef _WIN32
    // A pipe: refused rather than waited on for a writer. (Held open at its other end, so that
    // a reader that would wait finds an empty capture instead.)
    cases.push_back({"CaptureIsAPipe",
                     [](CaptureOnDisk& c) {
                         std::filesystem::remove(c.path);
                         ASSERT_EQ(::mkfifo(c.path.c_str(), 0600), 0);
                         c.pipeHeld = ::open(c.path.c_str(), O_RDWR);
                     },
                     {Problem::CaptureUnreadable},
                     "the capture file cannot be opened: it is not a regular file"});
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(CaptureVerifier, DamageTest, ::testing::ValuesIn(Damages()),
                         [](const auto& info) { return std::string(info.param.name); });

//! A run whose first 1,100 reads failed (the sidecar lists the first 1,000, all before the
//! first sample) and, with hole, 5 samples lost far past them.
struct PastTheListCase {
    const char* name;
    bool hole;
    std::set<Problem> problems;
    const char* said;
};

void PrintTo(const PastTheListCase& c, std::ostream* out) {
    *out << c.name;
}

class PastTheListTest : public ::testing::TestWithParam<PastTheListCase> {};

TEST_P(PastTheListTest, IsCheckedToTheEndOfTheFile) {
    CaptureOnDisk capture;
    capture.samples.clear();
    for (uint32_t k = 0; k < 8192 * 4; ++k) {
        if (!GetParam().hole || k < 20000 || k >= 20005)
            capture.samples.push_back(static_cast<uint16_t>(k));
    }
    capture.record.failedFrames.assign(RunRecord::NotesKept, {0, 31, 0, 0});
    for (uint32_t k = 0; k < RunRecord::NotesKept; ++k) capture.record.failedFrames[k].frame = k;
    capture.record.framesFailed = 1100;
    capture.record.framesShort = 0;
    capture.record.shortFrames.clear();
    capture.WriteCapture();
    capture.Describe();
    const CaptureVerifier::Verdict verdict = capture.Verify();
    EXPECT_EQ(verdict.problems, GetParam().problems) << VerdictText(verdict);
    EXPECT_NE(VerdictText(verdict).find(GetParam().said), std::string::npos)
        << VerdictText(verdict);
}

INSTANTIATE_TEST_SUITE_P(
    CaptureVerifier, PastTheListTest,
    ::testing::Values(
        PastTheListCase{"FiveSamplesLost",
                        true,
                        {Problem::CounterBroken},
                        "breaks 1 time where the sidecar lists no gap: at sample 20,000 (byte "
                        "40,000); 1 lies past the last gap it lists, where its 100 failed frames "
                        "not listed may be"},
        PastTheListCase{"NoneLost",
                        false,
                        {},
                        "on to the end of the file (the sidecar does not list its last 100 "
                        "failed frames)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CounterCheck, ReadsBreaksAcrossBlockEdgesAndBeyondTheListedGaps) {
    std::vector<uint16_t> samples(100);
    for (size_t k = 0; k < samples.size(); ++k) samples[k] = static_cast<uint16_t>(k);
    samples[50] = 7;  // breaks at 50 (7 after 49) and at 51 (51 after 7)
    samples[90] = 0;  // breaks at 90 and 91, past the listed gaps: checked all the same
    CounterCheck check({51}, 80);
    // Fed in uneven blocks, so that breaks fall on a block's first sample too.
    check.Feed(samples.data(), 50);
    check.Feed(samples.data() + 50, 1);
    check.Feed(samples.data() + 51, 49);
    EXPECT_EQ(check.Breaks(), 3u);
    EXPECT_EQ(check.FirstBreaks(), (std::vector<uint64_t>{50, 90, 91}));
    EXPECT_EQ(check.ExpectedBreaks(), 1u);
    EXPECT_EQ(check.PastList(), 2u);
}

}  // namespace
