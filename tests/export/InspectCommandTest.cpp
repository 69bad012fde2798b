/*
 * Runs the inspect command on a small capture and checks its JSON figures, its text table and its
 * PNG picture. The fixture writes 1,000 counter samples but no sidecar, so a test that wants a
 * clock rate or gaps from one calls WriteSidecar before RunInspect. Because the counter's edges
 * are known beforehand, the expected figures can be worked out by hand. Other tests cover a
 * sidecar that belongs to different samples, and requests that are refused with a status and an
 * error text but no output.
 */
#include "commands/InspectCommand.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

#include <string>
#include <vector>

#include "description/Sidecar.h"
#include "export/ActivityPicture.h"
#include "export/ExportTestFiles.h"

using namespace exporttest;

namespace {

// gtest builds a new fixture object for each test, so what one test sets in options_ does not
// reach the next.
class InspectCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = Folder();
        options_.captureFile = folder_ + "/capture.bin";
        WriteSamples(options_.captureFile, Counter(1000));
    }

    //! A sidecar at clockHz, of a capture of samples samples, whose frames of 100 samples
    //! failed where failed says.
    void WriteSidecar(std::vector<FrameNote> failed = {}, double clockHz = 8e6,
                      uint64_t samples = 1000) {
        RunRecord record;
        record.sampleClockHz = clockHz;
        record.samplesPerFrame = 100;
        record.failedFrames = std::move(failed);
        // Counted from the record, since failed has been moved from by now. The count must match
        // the notes: a larger one would mean failed frames whose place is unknown.
        record.framesFailed = record.failedFrames.size();
        record.samplesInFile = samples;
        // Two bytes to a sample: the default 1,000 samples give 2,000 bytes, the true size of
        // capture.bin. Another value of samples makes a sidecar that does not fit the capture.
        record.bytesInFile = 2 * samples;
        // A failure here ends this helper but not the test that called it, which goes on, already
        // marked as failed.
        ASSERT_EQ(Sidecar::Write(Sidecar::PathFor(options_.captureFile), record), "");
    }

    // Leaves options_.json set, so a test that wants the table afterwards has to clear it. The
    // status check is an EXPECT because the ASSERT macros need a function that returns void; parse
    // throws if the output is not JSON.
    nlohmann::json Json() {
        options_.json = true;
        const CommandResult result = RunInspect(options_);
        EXPECT_EQ(result.status, 0) << result.err;
        return nlohmann::json::parse(result.out);
    }

    std::string folder_;
    InspectOptions options_;
};

}  // namespace

TEST_F(InspectCommandTest, GivesTheCountersFiguresAndCountsNoEdgeAcrossAGap) {
    // Frame 4 failed with error 31 just before sample 400, which puts a gap of one frame, 100
    // samples, between samples 399 and 400.
    WriteSidecar({{4, 31, 400, 0}});
    const nlohmann::json json = Json();
    ASSERT_EQ(json["channels"].size(), 16u);
    const nlohmann::json& d0 = json["channels"][0];
    EXPECT_EQ(d0["name"], "D0");
    EXPECT_EQ(d0["transitions"], 998) << "999 changes, less the one across the gap";
    EXPECT_EQ(d0["shortest_high_samples"], 1);
    // D0 flips at each sample, so its period is 2 samples: 8 MHz / 2 = 4 MHz.
    EXPECT_EQ(d0["frequency_hz"], 4e6);
    EXPECT_EQ(d0["share_high"], 0.5);
    const nlohmann::json& d9 = json["channels"][9];
    // Bit 9 rises at 512 and would fall at 1024, past the last sample, 999.
    EXPECT_EQ(d9["transitions"], 1);
    EXPECT_EQ(d9["first_edge_sample"], 512);
    // Sample 512 comes after the 400 samples before the gap, the 100 missing, and 112 more.
    EXPECT_DOUBLE_EQ(d9["first_edge_seconds"].get<double>(), 612 / 8e6);
    // A single edge bounds no full period, so there is no frequency to give.
    EXPECT_TRUE(d9["frequency_hz"].is_null());
    EXPECT_EQ(json["channels"][15]["constant"], 0);
    ASSERT_EQ(json["gaps"].size(), 1u);
    EXPECT_EQ(json["gaps"][0]["before_sample"], 400);
    EXPECT_EQ(json["gaps"][0]["missing_samples"], 100);
    EXPECT_DOUBLE_EQ(json["gaps"][0]["at_seconds"].get<double>(), 400 / 8e6);
}

TEST_F(InspectCommandTest, TheTableShowsTheRangeTheGapsAndTheConstantLines) {
    WriteSidecar({{4, 31, 400, 0}});
    options_.start = 300;
    options_.count = 200;
    options_.channels = "0,15";
    const CommandResult result = RunInspect(options_);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("samples 300 to 499 of 1,000"), std::string::npos) << result.out;
    // The 400 samples before the gap last 50 us at 8 MHz, and the 100 lost ones 12.5 us.
    EXPECT_NE(result.out.find("before sample 400, at 50 us: 100 (12.5 us) missing"),
              std::string::npos)
        << result.out;
    // The leading newline ties the match to the start of a row; the + 1 steps over it, so that
    // d0Line begins with the name.
    const size_t d0 = result.out.find("\nD0 ") + 1;
    const std::string d0Line = result.out.substr(d0, result.out.find('\n', d0) - d0);
    EXPECT_NE(d0Line.find(" 198 "), std::string::npos) << "199 changes less the gap's: " << d0Line;
    EXPECT_NE(result.out.find("constant at 0"), std::string::npos) << result.out;
    // The space after D1 keeps the row of D15, which was asked for, from matching.
    EXPECT_EQ(result.out.find("D1 "), std::string::npos) << result.out;
}

TEST_F(InspectCommandTest, TheTableAndTheJsonGiveAGapTheSameTime) {
    // A gap starts where the sample before it ends: the second one after the first's 100
    // missing samples too.
    WriteSidecar({{4, 31, 400, 0}, {7, 31, 700, 0}});
    const nlohmann::json json = Json();
    ASSERT_EQ(json["gaps"].size(), 2u);
    EXPECT_DOUBLE_EQ(json["gaps"][0]["at_seconds"].get<double>(), 50e-6);
    // 700 samples in the file and the 100 lost earlier make 800, and 800 / 8 MHz = 100 us.
    EXPECT_DOUBLE_EQ(json["gaps"][1]["at_seconds"].get<double>(), 100e-6);
    options_.json = false;
    const CommandResult result = RunInspect(options_);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("before sample 400, at 50 us: 100"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("before sample 700, at 100 us: 100"), std::string::npos)
        << result.out;
}

TEST_F(InspectCommandTest, WithoutASidecarTheRateGivenCountsOr0GivesNoTimes) {
    // A rate of 0 is accepted as "unknown": figures in hertz or seconds become null, while those
    // counted in samples stay. Leaving the rate unset is refused instead, as the first case of
    // RefusesWhatItCannotDo shows.
    options_.sampleRateHz = 0;
    const nlohmann::json json = Json();
    EXPECT_TRUE(json["sample_rate_hz"].is_null());
    EXPECT_TRUE(json["channels"][0]["frequency_hz"].is_null());
    EXPECT_EQ(json["channels"][0]["period_samples"], 2.0);
    EXPECT_TRUE(json["channels"][0]["last_edge_seconds"].is_null());
    EXPECT_EQ(json["channels"][0]["last_edge_sample"], 999);
}

TEST_F(InspectCommandTest, DrawsAPictureOfTheWidthAskedFor) {
    WriteSidecar({{4, 31, 400, 0}});
    options_.pngFile = folder_ + "/picture.png";
    options_.width = 400;
    const CommandResult result = RunInspect(options_);
    ASSERT_EQ(result.status, 0) << result.err;
    int width = 0;
    int height = 0;
    int channels = 0;
    // The last argument asks for 3 bytes a pixel whatever the file holds, which the 3 * k indexing
    // below relies on; channels receives the file's own count.
    unsigned char* pixels = stbi_load(options_.pngFile.c_str(), &width, &height, &channels, 3);
    ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
    const ActivityPicture::Frame frame{"", std::vector<int>(16), 8e6, 0};
    // 1,100 is the 1,000 samples in the file and the 100 lost in the gap.
    const ActivityPicture expected(ActivityColumns(1100, 1), frame, 400);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, expected.Height());
    // The gap is drawn in its own colour.
    bool gapDrawn = false;
    for (int k = 0; k < width * height; ++k)
        gapDrawn = gapDrawn ||
                   (pixels[3 * k] == 210 && pixels[3 * k + 1] == 30 && pixels[3 * k + 2] == 30);
    stbi_image_free(pixels);
    EXPECT_TRUE(gapDrawn);
}

TEST_F(InspectCommandTest, TakesNothingFromASidecarOfAnotherCapture) {
    // An earlier capture's sidecar, left behind by a run that could not remove it: its clock
    // and gaps belong to other samples.
    WriteSidecar({{4, 31, 400, 0}}, 1e6, 900);
    // The sidecar speaks of 900 samples, 1,800 bytes, while the file holds 2,000. With the sidecar
    // set aside there is no clock rate left, so the command stops.
    CommandResult result = RunInspect(options_);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("capture.bin.json: it describes a capture of 1,800 bytes, and "),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("give it with --samplerate HZ"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");

    options_.sampleRateHz = 8e6;
    options_.json = true;
    // Called directly, since Json() would drop the warning in err. The warning stays out of
    // result.out, which therefore still parses as JSON.
    result = RunInspect(options_);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("going on without it: no gaps are shown"), std::string::npos)
        << result.err;
    const nlohmann::json json = nlohmann::json::parse(result.out);
    // The rate is the one given in the options, not the sidecar's 1 MHz.
    EXPECT_EQ(json["sample_rate_hz"], 8e6);
    EXPECT_TRUE(json["gaps"].empty());
}

TEST_F(InspectCommandTest, RefusesWhatItCannotDo) {
    struct Case {
        const char* name;
        void (*change)(InspectOptions&);
        int status;
        const char* says;
    };
    // No sidecar is written in this test, so the cases after the first set a rate; without it they
    // could be refused for that lack and not for what they try. Status 2 goes with options that
    // cannot be met, 1 with a capture that cannot be opened.
    const Case cases[] = {
        {"no sidecar, no rate", [](InspectOptions&) {}, 2, "give it with --samplerate"},
        {"a start beyond the end",
         [](InspectOptions& o) {
             o.sampleRateHz = 1e6;
             // Samples count from 0, so the last one is 999 and 1000 is the lowest start that lies
             // beyond the end.
             o.start = 1000;
         },
         2, "--start 1000 is beyond the end"},
        {"a narrow picture",
         [](InspectOptions& o) {
             o.sampleRateHz = 1e6;
             o.pngFile = "x.png";
             o.width = 10;
         },
         2, "--width 10"},
        {"the picture over the capture",
         [](InspectOptions& o) {
             o.sampleRateHz = 1e6;
             o.pngFile = o.captureFile;
         },
         2, "that is the capture"},
        {"bad channels",
         [](InspectOptions& o) {
             o.sampleRateHz = 1e6;
             o.channels = "16";
         },
         2, "16"},
        {"no capture",
         [](InspectOptions& o) {
             o.sampleRateHz = 1e6;
             o.captureFile += ".missing";
         },
         1, "cannot be opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy for each case, so that one case's change does not carry over into the next.
        InspectOptions options = options_;
        c.change(options);
        const CommandResult result = RunInspect(options);
        EXPECT_EQ(result.status, c.status);
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
}
