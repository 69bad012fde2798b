// digirec verify on a run in segments: each segment against its sidecar, the chain between
// them, the counter across their boundaries, segments let go, and a run that crashed, before
// and after verify --repair.

#include "commands/RunVerifier.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "commands/CaptureVerifier.h"
#include "commands/RunRepair.h"
#include "support/Pipeline.h"
#include "support/SegmentedRun.h"
#include "support/VerdictText.h"

namespace {

using Problem = CaptureVerifier::Problem;

//! Three segments of 300, 256 and 200 samples; a frame failed inside the first (before run
//! sample 100) and one just at the boundary into the third (before sample 556).
SegmentedRun ThreeSegments() {
    // The segments start at run samples 0, 300 and 556 and hold 756 in all. The cases below count
    // on these numbers, so a change here changes their expected texts too.
    return SegmentedRun((std::filesystem::path(TempPath("")) / "run").string(), {300, 256, 200},
                        {100, 556});
}

CaptureVerifier::Verdict Verify(const std::string& path, bool counter = true) {
    return CaptureVerifier::Check({path, counter, false});
}

// One change to a run that holds, and what the verdict must then say. Set counter to false where
// the change would break the counter as well and only the other problem is meant.
struct SetCase {
    const char* name;
    std::function<void(SegmentedRun&)> change;
    std::set<Problem> problems;
    const char* said;  //!< a part of what the verdict says
    bool counter = true;
};

void PrintTo(const SetCase& c, std::ostream* out) {
    *out << c.name;
}

class RunVerifierTest : public ::testing::TestWithParam<SetCase> {};

TEST_P(RunVerifierTest, FindsWhatHoldsAndWhatNot) {
    // Built anew for each case, since the change damages the files on disk.
    SegmentedRun run = ThreeSegments();
    GetParam().change(run);
    const CaptureVerifier::Verdict verdict = Verify(run.IndexPath(), GetParam().counter);
    // The whole set is compared, so a problem reported beyond those expected fails the case too.
    EXPECT_EQ(verdict.problems, GetParam().problems) << VerdictText(verdict);
    EXPECT_NE(VerdictText(verdict).find(GetParam().said), std::string::npos)
        << VerdictText(verdict);
}

// LetGo takes a count from the front of the run: LetGo(1) drops segment 1, LetGo(2) all but the
// last of the three.
std::vector<SetCase> SetCases() {
    return {
        {"AllHolds",
         [](SegmentedRun&) {},
         {},
         "the counter runs on across the 2 boundaries between segments"},
        {"ASegmentChanged",
         [](SegmentedRun& r) {
             std::vector<uint16_t> samples = r.SamplesOf(1);
             // Flips one bit and keeps the length, so with the counter off only the checksum can
             // tell.
             samples[10] ^= 0x0100;
             // Writes the samples alone: the sidecar must keep its old checksum for the change to
             // be found.
             SegmentedRun::WriteSamples(r.SegmentPath(1), samples);
         },
         {Problem::Changed},
         "segment 2 (cap.000002.bin): the capture file has changed",
         false},
        {"ASegmentMissingWithItsSidecar",
         [](SegmentedRun& r) {
             // The index still lists the segment, so with both files gone it is reported as
             // missing, and its lost sidecar is no second problem.
             std::filesystem::remove(r.SegmentPath(1));
             std::filesystem::remove(Sidecar::PathFor(r.SegmentPath(1)));
         },
         {Problem::SegmentMissing},
         "segment 2 (cap.000002.bin) is missing, its sidecar too"},
        {"ASegmentsFileMissing",
         [](SegmentedRun& r) { std::filesystem::remove(r.SegmentPath(2)); },
         {Problem::SegmentMissing},
         "segment 3 (cap.000003.bin): the capture file is missing"},
        {"ASegmentsSidecarPlacesItElsewhere",
         [](SegmentedRun& r) {
             // Only the sidecar's place moves, to 557; the index keeps 300 + 256 = 556, and the
             // verdict names both.
             r.sidecars[2].segment->firstSample += 1;
             r.Write();
         },
         {Problem::ChainBroken},
         "segment 3 (cap.000003.bin): its sidecar says it starts at sample 557, the run's index "
         "556"},
        // The index's own chain is checked as it is read: a reader lays the segments end to end
        // by it.
        {"TheIndexPlacesASegmentElsewhere",
         [](SegmentedRun& r) {
             // Here the index contradicts itself, so reading it already fails, and the problem is
             // SidecarUnreadable and not ChainBroken.
             r.index.segments[2].firstSample += 1;
             r.WriteIndex();
         },
         {Problem::SidecarUnreadable},
         "first_sample\" is 557 where the segments before it hold 556"},
        {"ASidecarNamesAnotherNeighbour",
         [](SegmentedRun& r) {
             r.sidecars[1].segment->next = "other.bin";
             r.Write();
         },
         {Problem::ChainBroken},
         "segment 2 (cap.000002.bin): its sidecar says the segment after it is other.bin, the "
         "run's index cap.000003.bin"},
        {"TheIndexTotalsAreWrong",
         [](SegmentedRun& r) {
             // Five samples are ten bytes: the two totals still agree with each other and only
             // differ from the sum of the segments, 756.
             r.index.run.samplesInFile += 5;
             r.index.run.bytesInFile += 10;
             r.WriteIndex();
         },
         {Problem::ChainBroken},
         "its segments add up to 756"},
        {"TheCounterBreaksAtABoundary",
         [](SegmentedRun& r) {
             // The whole segment moves by 5, so the counter still runs on inside it and only its
             // edges can break. Sample 299 holds 363, as the frame that failed before sample 100
             // took 64 counts; the next should be 364 and is now 369.
             std::vector<uint16_t> samples = r.SamplesOf(1);
             for (uint16_t& sample : samples) sample = static_cast<uint16_t>(sample + 5);
             // Unlike WriteSamples, this has to leave the descriptions matching the new samples,
             // or Changed would be reported besides CounterBroken.
             r.Rewrite(1, samples);
         },
         {Problem::CounterBroken},
         "the counter breaks where segment 2 (cap.000002.bin) begins: its first sample is 369, "
         "the one before it 363"},
        {"SegmentsLetGoAreNoFault",
         [](SegmentedRun& r) { r.LetGo(1); },
         {},
         "segment 1 (cap.000001.bin): let go at 2026-12-18T01:00:00.000Z, not kept: samples 0 "
         "to 299 of the run"},
        {"AllButTheLastLetGo",
         [](SegmentedRun& r) { r.LetGo(2); },
         {},
         "a run in 3 segments, 2 of them let go"},
    };
}

// GoogleTest puts these names into the test names, so they must be unique and hold only letters
// and digits.
INSTANTIATE_TEST_SUITE_P(RunVerifier, RunVerifierTest, ::testing::ValuesIn(SetCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RunVerifier, IsFoundFromTheIndexTheCapturePathOrAnySegment) {
    const SegmentedRun run = ThreeSegments();
    for (const std::string& path :
         {run.IndexPath(), run.capturePath, run.SegmentPath(0), run.SegmentPath(2)}) {
        // Four paths go through the same checks; the trace tells which one failed.
        SCOPED_TRACE(path);
        const CaptureVerifier::Verdict verdict = Verify(path);
        EXPECT_TRUE(verdict.Holds()) << VerdictText(verdict);
        EXPECT_NE(VerdictText(verdict).find("a run in 3 segments"), std::string::npos)
            << VerdictText(verdict);
    }
}

TEST(RunVerifier, ACrashIsToldAndPutRightWithoutTouchingASample) {
    SegmentedRun run = ThreeSegments();
    // The last segment's sidecar knows its first 100 samples; its file holds all 200 and a
    // byte of the next.
    run.Crash(100, "x");
    const std::string last = run.SegmentPath(2);
    // It had named the segment after it, which the index never listed.
    run.sidecars[2].segment->next = "cap.000004.bin";
    // Writes the changed record to disk, where the verifier reads it. An empty string means the
    // write succeeded.
    ASSERT_EQ(Sidecar::Write(Sidecar::PathFor(last), run.sidecars[2]), "");
    const auto bytes = std::filesystem::file_size(last);
    // 200 samples of 2 bytes and the one stray byte.
    ASSERT_EQ(bytes, 401u);

    CaptureVerifier::Verdict verdict = Verify(run.capturePath);
    // A crash is a single problem: neither the bytes beyond the sidecar's count nor the unlisted
    // next segment may add Extended or ChainBroken.
    EXPECT_EQ(verdict.problems, std::set<Problem>{Problem::RunNotEnded}) << VerdictText(verdict);
    // The sidecar's 100 samples are 200 bytes, which its checksum covers; 401 - 200 leaves 201
    // after them.
    for (const char* said : {"segment 3 (cap.000003.bin): was open", "holds 401 bytes",
                             "its sidecar knows the first 200 good", "and 201 came after them",
                             "the last byte is half a sample", "the run did not end",
                             "the XXH3-64 checksum of its first 200 bytes holds"})
        EXPECT_NE(VerdictText(verdict).find(said), std::string::npos) << said << "\n"
                                                                      << VerdictText(verdict);

    const RunRepair::Result repair = RunRepair::Run(run.capturePath);
    EXPECT_FALSE(repair.failed);
    std::string repaired;
    // Joined into one text, so the checks below do not depend on which line says what.
    for (const std::string& line : repair.lines) repaired += line + "\n";
    // The odd byte is cut from 401, which keeps the 100 samples the sidecar did not know of: 400
    // bytes, 200 samples.
    EXPECT_NE(repaired.find("200 samples (400 bytes)"), std::string::npos) << repaired;
    EXPECT_NE(repaired.find("its last byte was half a sample (its other half never reached the "
                            "disk): cut"),
              std::string::npos)
        << repaired;

    verdict = Verify(run.capturePath);
    EXPECT_TRUE(verdict.Holds()) << VerdictText(verdict);
    // Every sample is as it was; only the half one is gone.
    EXPECT_EQ(std::filesystem::file_size(last), bytes - 1);
    // The size alone would not show a changed sample, so the contents are compared too.
    EXPECT_EQ(ReadSamples(last), run.SamplesOf(2));

    // Read back from disk, because the records held in run are still those from before the repair.
    const Sidecar::ReadResult sidecar = Sidecar::Read(Sidecar::PathFor(last));
    ASSERT_EQ(sidecar.status, Sidecar::ReadResult::Status::Read) << sidecar.problem;
    EXPECT_EQ(sidecar.record.samplesInFile, 200u);
    EXPECT_EQ(sidecar.record.bytesInFile, 400u);
    EXPECT_FALSE(sidecar.record.segment->open);
    // Interrupted has to stand in the segment's sidecar and in the index alike, so that a repaired
    // run can still be told from one that was stopped normally.
    EXPECT_EQ(sidecar.record.stopReason, StopReason::Interrupted);
    const RunIndexFile::ReadResult index = RunIndexFile::Read(run.IndexPath());
    ASSERT_EQ(index.status, RunIndexFile::ReadResult::Status::Read) << index.problem;
    EXPECT_TRUE(index.index.ended);
    EXPECT_FALSE(index.index.repairedUtc.empty());
    EXPECT_EQ(index.index.run.stopReason, StopReason::Interrupted);
    // The index's total counts the recovered samples too: 300 + 256 + 200.
    EXPECT_EQ(index.index.run.samplesInFile, 756u);
    EXPECT_EQ(index.index.segments[2].state, SegmentEntry::State::Closed);
    // The index carries its own copy of each segment's checksum, so a repair must renew both
    // together.
    EXPECT_EQ(index.index.segments[2].checksum, sidecar.record.checksum);

    // Once put right there is nothing more to do.
    EXPECT_EQ(RunRepair::Run(run.capturePath).lines,
              std::vector<std::string>{"the run ended: its index needs nothing put right"});
}

}  // namespace
