// A run in segments read as one capture: the reader across segment boundaries, the segments
// let go as gaps of their own, and inspect and export over ranges that span segments.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "export/CaptureReader.h"
#include "export/ExportTestFiles.h"
#include "export/SigrokSessionWriter.h"
#include "support/SegmentedRun.h"

using namespace exporttest;

namespace {

//! Three segments of 300, 256 and 200 samples; a frame failed inside the first (before run
//! sample 100) and one just at the boundary into the third (before sample 556).
SegmentedRun ThreeSegments(const std::string& folder = Folder()) {
    // The segments begin at run samples 0, 300 and 556 and hold 756 samples in all. Each failed
    // frame stands for 64 missing samples, a figure that the times and totals expected below build
    // on.
    return SegmentedRun(folder + "/run", {300, 256, 200}, {100, 556});
}

// Counts from in segments, not samples: with the three segments above, 1 skips the first 300
// samples and gives the other 456. This is what the reader's output is compared with.
std::vector<uint16_t> Concatenated(const SegmentedRun& run, size_t from = 0) {
    std::vector<uint16_t> all;
    for (size_t k = from; k < run.index.segments.size(); ++k) {
        const std::vector<uint16_t> samples = run.SamplesOf(k);
        all.insert(all.end(), samples.begin(), samples.end());
    }
    return all;
}

// Seeks once and then relies on each Read going on where the last one ended, so a reader that
// loses its place at a segment boundary gives wrong samples here.
std::vector<uint16_t> ReadRange(CaptureReader& reader, uint64_t first, uint64_t count) {
    EXPECT_EQ(reader.Seek(first), "");
    std::vector<uint16_t> samples(count);
    // Small blocks, so that some end just at a boundary and others cross one.
    for (size_t done = 0; done < count;) {
        // The request is cut to what is left of the range: 44 samples from 256 on are asked for as
        // 37 and then 7, which ends just at the boundary at 300. Read may give fewer than asked,
        // so only what it returned is counted.
        const size_t got =
            reader.Read(std::span(samples).subspan(done, std::min<size_t>(37, count - done)));
        EXPECT_GT(got, 0u) << reader.Problem();
        // EXPECT_GT does not leave the function, so without this break a read that gives nothing
        // would loop for ever. The samples not read stay 0.
        if (got == 0) break;
        done += got;
    }
    return samples;
}

}  // namespace

TEST(SegmentedCapture, ReadsRangesAcrossTheSegmentsAsOneSequence) {
    const SegmentedRun run = ThreeSegments();
    const std::vector<uint16_t> all = Concatenated(run);
    CaptureReader reader;
    ASSERT_EQ(reader.Open(run.capturePath), "");
    ASSERT_TRUE(reader.Set().Segmented());
    EXPECT_EQ(reader.Samples(), 756u);
    struct Range {
        const char* name;
        uint64_t first, count;
    };
    const Range ranges[] = {
        {"Whole", 0, 756},          {"OverTheFirstBoundary", 290, 20},
        {"OverBoth", 250, 400},     {"FromABoundaryOn", 556, 200},
        {"UpToABoundary", 256, 44}, {"TheLastSample", 755, 1},
    };
    // One reader serves all the ranges, so Seek must also go backwards: after the whole run has
    // been read to its end, the next range starts at 290.
    for (const Range& range : ranges) {
        SCOPED_TRACE(range.name);
        const auto begin = all.begin() + static_cast<ptrdiff_t>(range.first);
        EXPECT_EQ(ReadRange(reader, range.first, range.count),
                  std::vector<uint16_t>(begin, begin + static_cast<ptrdiff_t>(range.count)));
    }
    // An empty request gives 0 even though the reader is open.
    EXPECT_EQ(reader.Read(std::span<uint16_t>()), 0u);
}

TEST(SegmentedCapture, SegmentsLetGoAreAGapOfTheirOwnWhereTheyWere) {
    SegmentedRun run = ThreeSegments();
    run.LetGo(1);
    CaptureReader reader;
    // Opening any one segment is enough to find its set: the path is the third segment's, yet the
    // count covers the second one too, 256 + 200 = 456.
    ASSERT_EQ(reader.Open(run.SegmentPath(2)), "");
    EXPECT_EQ(reader.Samples(), 456u);
    // Positions in the reader count the samples kept, so position 0 is the first sample of the
    // second segment, run sample 300.
    EXPECT_EQ(ReadRange(reader, 0, 456), Concatenated(run, 1));
    ASSERT_EQ(reader.NotKept().size(), 1u);
    EXPECT_EQ(reader.NotKept()[0].atSample, 0u);
    EXPECT_EQ(reader.NotKept()[0].samples, 300u);
    EXPECT_EQ(reader.NotKept()[0].kind, SampleGap::Kind::NotKept);
    // The samples let go keep their numbers: the run's.
    EXPECT_EQ(reader.Numbered(), 756u);
    // A position turns into the run's number by adding the 300 samples let go before it: 455
    // becomes 755, the run's last sample.
    EXPECT_EQ(reader.NumberOf(0), 300u);
    EXPECT_EQ(reader.NumberOf(455), 755u);
    // HeldFrom goes the other way, from a run number to the position of the first kept sample at
    // or after it. Numbers inside the gap and 300 itself therefore all give 0, and 301 gives 1.
    for (const uint64_t number : {0u, 100u, 299u, 300u}) EXPECT_EQ(reader.HeldFrom(number), 0u);
    EXPECT_EQ(reader.HeldFrom(301), 1u);
    // The gap is cut to the range: of samples 0 to 299 only 250 to 299 lie in it, which makes 50.
    // Its place is still a position among the samples kept, hence 0.
    const std::vector<SampleGap> within = reader.NotKeptWithin(250, 400);
    ASSERT_EQ(within.size(), 1u);
    EXPECT_EQ(within[0].atSample, 0u);
    EXPECT_EQ(within[0].samples, 50u);
    EXPECT_TRUE(reader.NotKeptWithin(300, 756).empty());
    // The failed frames, placed among the samples kept: the one in the segment let go where
    // that segment was, the one at the boundary where the third segment begins.
    const CaptureReader::Description& described = reader.Describe();
    // The checks below index into the record, so a description that was not read has to end the
    // test here.
    ASSERT_EQ(described.status, CaptureReader::Description::Status::Read) << described.problem;
    ASSERT_EQ(described.record.failedFrames.size(), 2u);
    // The first frame failed before run sample 100, which is no longer held, so it moves to
    // position 0. The second moves from 556 to 556 - 300 = 256.
    EXPECT_EQ(described.record.failedFrames[0].atSample, 0u);
    EXPECT_EQ(described.record.failedFrames[1].atSample, 256u);
}

TEST(SegmentedCapture, InspectPutsTheGapsOfARangeAcrossABoundaryAtTheirTimes) {
    SegmentedRun run = ThreeSegments();
    run.LetGo(1);
    InspectOptions options;
    options.captureFile = run.IndexPath();
    options.json = true;
    // Samples 500 to 599 of the run: the second segment's last 56 and the third's first 44.
    options.start = 500;
    options.count = 100;
    CommandResult result = RunInspect(options);
    ASSERT_EQ(result.status, 0) << result.err;
    nlohmann::json json = nlohmann::json::parse(result.out);
    // Start and count are given and reported in the run's numbers, not in positions among the
    // samples kept.
    EXPECT_EQ(json["start"], 500);
    EXPECT_EQ(json["count"], 100);
    // The segment let go and the first failed frame lie before the range, so they are not listed,
    // though the times below still count them.
    ASSERT_EQ(json["gaps"].size(), 1u) << result.out;
    EXPECT_EQ(json["gaps"][0]["before_sample"], 556);
    EXPECT_EQ(json["gaps"][0]["missing_samples"], 64);
    EXPECT_EQ(json["gaps"][0]["kind"], "failed-frames");
    // Run sample 556 comes after 556 samples and one failed frame's 64: 620 time steps.
    EXPECT_DOUBLE_EQ(json["gaps"][0]["at_seconds"].get<double>(), 620 / 8e6);
    // The counter's D0 toggles at every sample: its first edge in the range is its first
    // sample after the range's start, whose time counts the segment let go.
    EXPECT_EQ(json["channels"][0]["first_edge_sample"], 501);
    // Before sample 501 come 501 samples and the 64 of the frame that failed before sample 100,
    // together 565 steps. The second failed frame comes later, at 556, and adds nothing yet.
    EXPECT_DOUBLE_EQ(json["channels"][0]["first_edge_seconds"].get<double>(), 565 / 8e6);

    // Without start and count the same options cover the whole run, so all three gaps show: the
    // segment let go and the two failed frames.
    options.start.reset();
    options.count.reset();
    result = RunInspect(options);
    json = nlohmann::json::parse(result.out);
    ASSERT_EQ(json["gaps"].size(), 3u) << result.out;
    EXPECT_EQ(json["gaps"][0]["kind"], "not-kept");
    EXPECT_EQ(json["gaps"][0]["missing_samples"], 300);
    EXPECT_EQ(json["gaps"][0]["at_seconds"], 0.0);
    EXPECT_EQ(json["gaps"][0]["before_sample"], 300);
    EXPECT_EQ(json["gaps"][1]["kind"], "failed-frames");
    // The count includes the 300 samples let go, although only 456 can still be read.
    EXPECT_EQ(json["samples_in_file"], 756);

    options.json = false;
    options.pngFile = (std::filesystem::path(run.IndexPath()).parent_path() / "set.png").string();
    result = RunInspect(options);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_FALSE(ReadFile(options.pngFile).empty());
    // The total is 300 samples let go and two failed frames of 64 each: 300 + 128 = 428. At 8 MHz
    // the 300 alone last 37.5 us.
    EXPECT_NE(result.out.find("3 gaps (failed frames, segments not kept, 428 samples missing"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("before sample 300, at 0 s: 300 (37.5 us) not kept (segments let "
                              "go)"),
              std::string::npos)
        << result.out;
}

TEST(SegmentedCapture, ExportOfARangeAcrossBoundariesIsThatOfTheFileUnsplit) {
    // The segments, the unsplit file and the exports share one folder, so the folder is made here
    // and handed to the run.
    const std::string folder = Folder();
    const SegmentedRun run = ThreeSegments(folder);
    // The same run as one file: its samples end to end, described by the run's record.
    const std::string whole = folder + "/whole.bin";
    WriteSamples(whole, Concatenated(run));
    // A copy, because only the file name may differ: the failed frames and the clock have to be
    // the same for both exports to agree.
    RunRecord record = run.index.run;
    record.captureFile = "whole.bin";
    ASSERT_EQ(Sidecar::Write(Sidecar::PathFor(whole), record), "");

    ExportOptions options;
    // Samples 250 to 649 take in both boundaries, at 300 and 556, and the frame that failed at the
    // second one. The frame before sample 100 stays outside.
    options.start = 250;
    options.count = 400;
    options.channels = "0-3";
    options.captureFile = run.IndexPath();
    options.vcdFile = folder + "/set.vcd";
    // The session is written only where the build can do so, and only the export's success is
    // checked for it. The comparison below is of the VCDs.
    if (SigrokSessionWriter::Available()) options.srFile = folder + "/set.sr";
    ASSERT_EQ(RunExport(options).status, 0);
    options.captureFile = whole;
    options.vcdFile = folder + "/whole.vcd";
    options.srFile.clear();
    ASSERT_EQ(RunExport(options).status, 0);

    std::string fromSet = ReadFile(folder + "/set.vcd");
    // Each VCD names the capture it came from, and the set goes by its index. Once that name is
    // exchanged the texts must match exactly. Were the name absent, replace would throw and the
    // test would fail.
    const std::string name = "cap.bin.json";
    fromSet.replace(fromSet.find(name), name.size(), "whole.bin");
    EXPECT_EQ(fromSet, ReadFile(folder + "/whole.vcd"));
    // The texts could also agree if both left the gap out, so the failed frame inside the range is
    // looked for by itself.
    EXPECT_NE(fromSet.find("frame 1 failed with error #31"), std::string::npos) << fromSet;
}

TEST(SegmentedCapture, ExportMarksTheSegmentsNotKept) {
    const std::string folder = Folder();
    SegmentedRun run = ThreeSegments(folder);
    run.LetGo(1);
    ExportOptions options;
    options.captureFile = run.capturePath;
    options.vcdFile = folder + "/set.vcd";
    const CommandResult result = RunExport(options);
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string vcd = ReadFile(options.vcdFile);
    EXPECT_NE(vcd.find("428 samples are missing in 3 gaps (failed frames, segments not kept)"),
              std::string::npos)
        << vcd;
    // With one time step per sample, the 300 samples let go take times 0 to 299.
    EXPECT_NE(vcd.find("Times 0 to 299: segment 1 (cap.000001.bin) not kept: let go at "
                       "2026-12-18T01:00:00.000Z."),
              std::string::npos)
        << vcd;

    // A range that begins among the samples let go begins with what is left of their gap.
    options.start = 250;
    options.count = 100;
    ASSERT_EQ(RunExport(options).status, 0);
    const std::string part = ReadFile(options.vcdFile);
    // Samples 250 to 349 hold 50 let go and 50 kept, and only the kept ones are counted as
    // exported. The frame that failed in the segment let go follows what is left of that gap, so
    // its 64 steps take times 50 to 113.
    for (const char* said :
         {"50 samples from sample 250 on, of 756. Time 0 is sample 250.",
          "Times 0 to 49: segment 1 (cap.000001.bin) not kept", "Times 50 to 113: frame 0 failed"})
        EXPECT_NE(part.find(said), std::string::npos) << said << "\n" << part;

    // One that holds nothing kept is refused.
    options.start = 10;
    options.count = 20;
    // Samples 10 to 29 lie wholly among the 300 let go. The export ends with status 2 and names
    // the range by its first and last sample.
    const CommandResult nothing = RunExport(options);
    EXPECT_EQ(nothing.status, 2);
    EXPECT_NE(nothing.err.find("samples 10 to 29 of " + run.capturePath + " were not kept"),
              std::string::npos)
        << nothing.err;
}

TEST(SegmentedCapture, ARunThatDidNotEndIsReadToTheOpenSegmentsLastWholeSample) {
    SegmentedRun run = ThreeSegments();
    // A sample takes two bytes, so the single byte "x" is only half of one: the reader reports it
    // but does not count it, and the total stays 756.
    run.Crash(100, "x");
    CaptureReader reader;
    ASSERT_EQ(reader.Open(run.capturePath), "");
    EXPECT_EQ(reader.Samples(), 756u);
    EXPECT_TRUE(reader.EndsInHalfSample());
    const std::vector<uint16_t> all = Concatenated(run);
    // These are the last 56 of the open segment's 200 samples, read right up to the half sample.
    EXPECT_EQ(ReadRange(reader, 700, 56), std::vector<uint16_t>(all.begin() + 700, all.end()));
    InspectOptions options;
    options.captureFile = run.capturePath;
    const CommandResult result = RunInspect(options);
    EXPECT_EQ(result.status, 0) << result.err;
    // That the run has not ended is only a notice: it goes to the error output while the status
    // stays 0.
    EXPECT_NE(result.err.find("the run has not ended"), std::string::npos) << result.err;
}

TEST(SegmentedCapture, AMissingSegmentIsRefusedByName) {
    const SegmentedRun run = ThreeSegments();
    // Paths are asked for by an index from 0, while messages and file names count from 1, so this
    // removes segment 2. The run's index still lists it, which is how the reader can name it.
    std::filesystem::remove(run.SegmentPath(1));
    CaptureReader reader;
    EXPECT_NE(reader.Open(run.IndexPath()).find("segment 2 (cap.000002.bin) is missing"),
              std::string::npos);
}

TEST(SegmentedCapture, ASegmentWhoseIndexIsGoneIsReadAlone) {
    const SegmentedRun run = ThreeSegments();
    // Without the index nothing ties the segment to the run, so its samples count from 0 and not
    // from 300. The caveat tells the user so.
    std::filesystem::remove(run.IndexPath());
    CaptureReader reader;
    ASSERT_EQ(reader.Open(run.SegmentPath(1)), "");
    EXPECT_FALSE(reader.Set().Segmented());
    EXPECT_EQ(ReadRange(reader, 0, 256), run.SamplesOf(1));
    EXPECT_NE(reader.Caveat().find("taken alone, as a capture of its own"), std::string::npos)
        << reader.Caveat();
}

TEST(SegmentedCapture, NothingIsWrittenOverAFileOfTheRun) {
    const SegmentedRun run = ThreeSegments();
    ExportOptions options;
    options.captureFile = run.capturePath;
    // Three kinds of file are covered: a segment's samples, a segment's sidecar and the run's
    // index. None of them is the path given as the capture, so comparing the output with that path
    // alone would not do.
    for (const std::string& output :
         {run.SegmentPath(0), Sidecar::PathFor(run.SegmentPath(2)), run.IndexPath()}) {
        SCOPED_TRACE(output);
        options.vcdFile = output;
        const CommandResult result = RunExport(options);
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find("choose another name"), std::string::npos) << result.err;
    }
    // The refusal must come before the output is opened, since opening would already empty the
    // file: 300 samples of 2 bytes are still 600 bytes.
    EXPECT_EQ(ReadFile(run.SegmentPath(0)).size(), 600u);
}
