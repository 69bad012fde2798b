/*
 * Runs the export command within the test process on small captures in a folder of each test's
 * own, then checks its status, what it said on both outputs and the files it left. The fixture
 * prepares a counter capture and options that name the outputs; a test changes the options or adds
 * a sidecar, calls RunExport and searches the VCD or the messages for fixed pieces of text. Tests
 * that go through a table of cases call SetUp again for each one, so that no case sees the files
 * or options of the one before.
 */
#include "commands/ExportCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "description/Sidecar.h"
#include "export/ExportTestFiles.h"
#include "export/SigrokSessionWriter.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace exporttest;

namespace {

// Holds the folder, the capture and the options a test starts from. It sets neither a sidecar nor
// a sample rate, so an export with the untouched options is refused until a test supplies one of
// them.
class ExportCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = Folder();
        capture_ = folder_ + "/capture.bin";
        WriteSamples(capture_, Counter(1000));
        options_ = {};
        options_.captureFile = capture_;
        options_.vcdFile = folder_ + "/out.vcd";
        // Where sessions cannot be written, naming one would have the whole export refused with
        // status 2, VCD included.
        if (SigrokSessionWriter::Available()) options_.srFile = folder_ + "/out.sr";
    }

    //! A sidecar of a capture of samples samples (the one written by SetUp holds 1000).
    void WriteSidecar(double hertz, std::vector<FrameNote> failed = {}, uint64_t samples = 1000) {
        RunRecord record;
        record.sampleClockHz = hertz;
        record.samplesPerFrame = 100;
        record.failedFrames = std::move(failed);
        record.framesFailed = record.failedFrames.size();
        record.samplesInFile = samples;
        // Samples are 16 bits wide, so the 1,000 of the capture make 2,000 bytes; a sidecar whose
        // size does not match the file is not used.
        record.bytesInFile = 2 * samples;
        // A failed assertion here leaves only this helper, not the test that called it.
        ASSERT_EQ(Sidecar::Write(Sidecar::PathFor(capture_), record), "");
    }

    std::string folder_;
    std::string capture_;
    ExportOptions options_;
};

}  // namespace

TEST_F(ExportCommandTest, TakesTheClockAndTheGapsFromTheSidecar) {
    // Frame 3 failed with error 31 at sample 400. At 100 samples a frame the gap takes times 400
    // to 499, so what the file holds from sample 400 on moves 100 later and the 1,000 samples end
    // at 1100.
    WriteSidecar(8e6, {{3, 31, 400, 0}});
    const CommandResult result = RunExport(options_);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find("Wrote " + options_.vcdFile +
                              ": 1,000 samples, 16 channels, 8 MHz, 1 gap."),
              std::string::npos)
        << result.out;
    const std::string vcd = ReadFile(options_.vcdFile);
    EXPECT_NE(vcd.find("$timescale 125 ns $end"), std::string::npos);
    EXPECT_NE(vcd.find("Times 400 to 499: frame 3 failed with error #31."), std::string::npos);
    // In a VCD a value stands directly before its signal's identifier: xA makes signal A unknown
    // from time 400 on.
    EXPECT_NE(vcd.find("\n#400\nxA\n"), std::string::npos);
    EXPECT_NE(vcd.find("\n#1100\n"), std::string::npos) << "the end, after 100 missing samples";
    if (SigrokSessionWriter::Available()) {
        EXPECT_TRUE(std::filesystem::exists(options_.srFile));
    }
}

TEST_F(ExportCommandTest, TakesTheSampleRateGivenOverTheSidecars) {
    // An external clock's rate is known only to whoever ran the capture.
    WriteSidecar(0);
    // One sample at 2.5 MHz lasts 400 ns; the sidecar's 0 would give an external clock, as the
    // second export shows.
    options_.sampleRateHz = 2.5e6;
    ASSERT_EQ(RunExport(options_).status, 0);
    EXPECT_NE(ReadFile(options_.vcdFile).find("$timescale 400 ns $end"), std::string::npos);

    options_.sampleRateHz.reset();
    ASSERT_EQ(RunExport(options_).status, 0);
    EXPECT_NE(ReadFile(options_.vcdFile).find("External sample clock"), std::string::npos);
}

TEST_F(ExportCommandTest, ARateOfZeroStandsForASidecarThatSaysExternalClock) {
    // Given as 0, the rate is given: it is no reason to ask for a sidecar.
    options_.sampleRateHz = 0.0;
    const CommandResult result = RunExport(options_);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("16 channels, external clock."), std::string::npos) << result.out;
    const std::string vcd = ReadFile(options_.vcdFile);
    // With no rate known, one unit of time stands for one sample, whatever the 1 s says.
    EXPECT_NE(vcd.find("The times count samples"), std::string::npos);
    EXPECT_NE(vcd.find("$timescale 1 s $end"), std::string::npos);
}

TEST_F(ExportCommandTest, RefusesWhatItCannotDoAndWritesNothing) {
    // Status 2 goes with options that cannot be served as given, status 1 with files that cannot
    // be opened, hold nothing or cannot be written. says lists pieces that must each appear in the
    // error output, which leaves out parts that vary, such as the folder's path.
    struct Case {
        const char* name;
        std::function<void(ExportOptions&, const std::string& folder)> change;
        int status;
        std::vector<std::string> says;
    };
    const Case cases[] = {
        {"NoSidecarNoSampleRate",
         [](ExportOptions&, const std::string&) {},
         2,
         {"capture.bin has no sidecar (", "capture.bin.json)", "give it with --samplerate HZ"}},
        {"BadChannels",
         [](ExportOptions& o, const std::string&) {
             // Cases that are about something else give a rate, so that the missing sidecar cannot
             // be the reason for the refusal.
             o.sampleRateHz = 1e6;
             o.channels = "0-16";
         },
         2,
         {"--channels 0-16: there is no channel 16"}},
        {"StartBeyondTheEnd",
         [](ExportOptions& o, const std::string&) {
             o.sampleRateHz = 1e6;
             o.start = 1000;
         },
         2,
         {"--start 1000 is beyond the end of", "which holds 1,000 samples (0 to 999)"}},
        {"NothingToCount",
         [](ExportOptions& o, const std::string&) {
             o.sampleRateHz = 1e6;
             o.count = 0;
         },
         2,
         {"--count 0: nothing to export"}},
        {"NoOutput",
         [](ExportOptions& o, const std::string&) {
             o.sampleRateHz = 1e6;
             o.vcdFile.clear();
             o.srFile.clear();
         },
         2,
         {"nothing to write: give --vcd OUT.vcd, --sr OUT.sr or both"}},
        {"NegativeSampleRate",
         [](ExportOptions& o, const std::string&) { o.sampleRateHz = -5; },
         2,
         {"--samplerate", "give a rate from 1 Hz to 1 THz, or 0 for an external clock"}},
        {"OverTheCapture",
         [](ExportOptions& o, const std::string&) {
             o.sampleRateHz = 1e6;
             o.vcdFile = o.captureFile;
         },
         2,
         {"that is the capture or its sidecar"}},
        {"MissingCapture",
         [](ExportOptions& o, const std::string& folder) {
             o.sampleRateHz = 1e6;
             o.captureFile = folder + "/missing.bin";
         },
         1,
         {"missing.bin: cannot be opened: "}},
        {"EmptyCapture",
         [](ExportOptions& o, const std::string& folder) {
             o.sampleRateHz = 1e6;
             o.captureFile = folder + "/empty.bin";
             WriteSamples(o.captureFile, {});
         },
         1,
         {"empty.bin holds no samples: nothing to export"}},
        {"UnwritableOutput",
         [](ExportOptions& o, const std::string& folder) {
             o.sampleRateHz = 1e6;
             o.vcdFile = folder + "/no such folder/out.vcd";
             o.srFile.clear();
         },
         1,
         {"no such folder/out.vcd: cannot be written: " + NoSuchFolder()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has run SetUp once already; running it again empties the folder and resets
        // the options for this case.
        SetUp();
        c.change(options_, folder_);
        // Listed after the change, because a case may add a file of its own, such as empty.bin,
        // that must not count as written by the export.
        const std::vector<std::string> before = FilesIn(folder_);
        const CommandResult result = RunExport(options_);
        EXPECT_EQ(result.status, c.status);
        for (const std::string& text : c.says)
            EXPECT_NE(result.err.find(text), std::string::npos) << result.err;
        // rfind from position 0 can match only at the start, so the messages must begin with the
        // command's name.
        EXPECT_EQ(result.err.rfind("digirec export: ", 0), 0u) << result.err;
        EXPECT_EQ(FilesIn(folder_), before);
    }
}

#ifndef _WIN32
TEST_F(ExportCommandTest, RefusesAPipeForACaptureRatherThanWaitForAWriter) {
    options_.sampleRateHz = 1e6;
    options_.captureFile = folder_ + "/capture.pipe";
    ASSERT_EQ(::mkfifo(options_.captureFile.c_str(), 0600), 0);
    // Its other end held open, so that a reader that would wait finds an empty capture.
    const int held = ::open(options_.captureFile.c_str(), O_RDWR);
    const CommandResult result = RunExport(options_);
    ::close(held);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("capture.pipe: cannot be opened: it is not a regular file"),
              std::string::npos)
        << result.err;
}
#endif

TEST_F(ExportCommandTest, WritesToTheStandardOutputWithNothingElseThere) {
    // digirec export cap.bin --vcd - | gzip > cap.vcd.gz
    options_.sampleRateHz = 1e6;
    options_.srFile.clear();
    ASSERT_EQ(RunExport(options_).status, 0);
    const std::string asFile = ReadFile(options_.vcdFile);
    options_.vcdFile = "-";
    const CommandResult result = RunExport(options_);
    std::filesystem::remove("-");  // where the name was once taken for a file's
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, asFile);
    // The summary, which goes to the standard output when the VCD goes to a file, moves to the
    // error output here, where it cannot mix with the VCD.
    EXPECT_NE(result.err.find("Wrote -: 1,000 samples"), std::string::npos) << result.err;
}

TEST_F(ExportCommandTest, SaysSoWhenItCannotWriteASessionAndWritesNothing) {
    // Set whatever SetUp decided, so that a build without session support is asked for one.
    options_.srFile = folder_ + "/out.sr";
    options_.sampleRateHz = 1e6;
    const CommandResult result = RunExport(options_);
    if (SigrokSessionWriter::Available()) {
        EXPECT_EQ(result.status, 0) << result.err;
        return;
    }
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("this build of digirec cannot write sigrok sessions (--sr)"),
              std::string::npos)
        << result.err;
    EXPECT_FALSE(std::filesystem::exists(options_.vcdFile)) << "refused before anything is written";
}

TEST_F(ExportCommandTest, ExportsWhatRemainsOfACountBeyondTheEndAndSaysSo) {
    options_.sampleRateHz = 1e6;
    options_.start = 900;
    // Samples 900 to 999 are 100, fewer than the 500 asked for; the export is cut short with a
    // note and still returns 0.
    options_.count = 500;
    const CommandResult result = RunExport(options_);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("ends 100 samples after sample 900: exporting those, not 500"),
              std::string::npos)
        << result.err;
    EXPECT_NE(ReadFile(options_.vcdFile).find("100 samples from sample 900 on, of 1,000."),
              std::string::npos);
}

TEST_F(ExportCommandTest, GoesOnWithoutASidecarItCannotTakeOnlyWhenGivenTheRate) {
    struct Case {
        const char* name;
        // Called after SetUp, which would otherwise remove the sidecar it writes.
        std::function<void()> write;
        const char* said;
    };
    const Case cases[] = {
        {"NotJson",
         [this] { WriteSamples(Sidecar::PathFor(capture_), {0x7B7B}); },  // "{{": not JSON
         "capture.bin.json: the sidecar"},
        // An earlier capture's sidecar that a run could not remove: its gaps and clock belong
        // to other samples.
        {"OfAnotherCapture",
         [this] {
             WriteSidecar(8e6, {{3, 31, 400, 0}}, 900);
         },
         "capture.bin.json: it describes a capture of 1,800 bytes, and "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.write();
        options_.sampleRateHz.reset();
        CommandResult result = RunExport(options_);
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("--samplerate HZ"), std::string::npos) << result.err;
        EXPECT_FALSE(std::filesystem::exists(options_.vcdFile));

        options_.sampleRateHz = 1e6;
        result = RunExport(options_);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("going on without it: no gaps are marked"), std::string::npos)
            << result.err;
        // The sidecar of the other capture does name a gap at sample 400, so an xA here would mean
        // that it had been used after all.
        EXPECT_EQ(ReadFile(options_.vcdFile).find("xA"), std::string::npos) << "no gap drawn";
    }
}

TEST_F(ExportCommandTest, ReadsAndWritesFilesNamedOutsideAscii) {
    // The name has two letters outside ASCII and a space, and must survive the opening of the
    // capture, the creation of the VCD and the text in its header.
    const std::string capture = folder_ + "/gr\u00f6\u00dfe 1.bin";
    WriteSamples(capture, Counter(10));
    options_.captureFile = capture;
    options_.vcdFile = folder_ + "/gr\u00f6\u00dfe 1.vcd";
    options_.sampleRateHz = 1e6;
    const CommandResult result = RunExport(options_);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(ReadFile(options_.vcdFile).find("Exported from gr\u00f6\u00dfe 1.bin: 10 samples"),
              std::string::npos);
}
