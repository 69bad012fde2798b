/*
 * Checks the text of exported VCDs against small captures worked out by hand. Channels() builds a
 * description, and Export() writes the samples to a file, reads them through a CaptureReader and
 * returns what VcdWriter wrote from both. Body() cuts off the header, so that tests of the value
 * changes do not depend on its wording. Gaps are given only in the description: the capture file
 * holds nothing but the samples that exist.
 */
#include "export/VcdWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/ExportTestFiles.h"

using namespace exporttest;

namespace {

//! Writes samples as a capture, exports them with description, and returns the VCD's text.
std::string Export(const std::vector<uint16_t>& samples, const ExportDescription& description) {
    const std::string folder = Folder();
    WriteSamples(folder + "/capture.bin", samples);
    CaptureReader capture;
    EXPECT_EQ(capture.Open(folder + "/capture.bin"), "");
    EXPECT_EQ(VcdWriter::Write(description, capture, folder + "/out.vcd"), "");
    return ReadFile(folder + "/out.vcd");
}

// Names must match channels one to one and in order, so those from Whole() are replaced: channel
// 15 becomes "D15".
ExportDescription Channels(const std::vector<int>& channels, uint64_t samples) {
    ExportDescription d = Whole(samples);
    d.channels = channels;
    d.names.clear();
    for (const int channel : channels) d.names.push_back(std::to_string(channel).insert(0, 1, 'D'));
    return d;
}

// Expects the text to hold the line that ends the header, and returns what follows it.
std::string Body(const std::string& vcd) {
    const std::string end = "$enddefinitions $end\n";
    return vcd.substr(vcd.find(end) + end.size());
}

}  // namespace

TEST(VcdWriter, WritesAHeaderThatSaysWhatTheTimesAreAndWhereSamplesAreMissing) {
    ExportDescription d = Channels({0, 1}, 5);
    d.sampleRateHz = 1e6;
    d.bus = true;
    // The gap lies before sample 3 and takes times 3 and 4, so samples 3 and 4 move to times 5 and
    // 6, and the closing stamp is 5 + 2 = 7. At time 5 wire A is written again although it was 1
    // before the gap, because x came between.
    d.gaps.push_back({3, 2, {"frame 7 failed with error #31"}});
    EXPECT_EQ(Export({0, 1, 1, 3, 2}, d),
              "$version\n\tdigirec " DIGIREC_VERSION
              "\n$end\n"
              "$comment\n"
              "\tExported from capture.bin: 5 samples, the whole capture.\n"
              "\tSample clock 1 MHz: one time step (1 us) per sample.\n"
              "\t2 samples are missing in 1 gap (failed frames): every wire is x there, and the "
              "times include them.\n"
              "\tTimes 3 to 4: frame 7 failed with error #31.\n"
              "\tThe vector holds the wires above, the first as its lowest bit.\n"
              "$end\n"
              "$timescale 1 us $end\n"
              "$scope module digirec $end\n"
              "$var wire 1 A D0 $end\n"
              "$var wire 1 B D1 $end\n"
              "$var wire 2 C D [1:0] $end\n"
              "$upscope $end\n"
              "$enddefinitions $end\n"
              "#0\n$dumpvars\n0A\n0B\nb00 C\n$end\n"
              "#1\n1A\nb01 C\n"
              // Sample 2 changes nothing; samples 3 and 4 come two steps late.
              "#3\nxA\nxB\nbx C\n"
              "#5\n1A\n1B\nb11 C\n"
              "#6\n0A\nb10 C\n"
              "#7\n");
}

TEST(VcdWriter, WritesOnlyChangesAndMarksGapsWithUnknownValues) {
    struct Case {
        const char* name;
        std::vector<uint16_t> samples;
        std::vector<int> channels;
        std::vector<SampleGap> gaps;
        std::string body;
    };
    // In the first case 0xF004 also sets bits 12 to 15, which are not exported, so only D0 falls
    // at time 2. With gaps at both ends the times add up to 3 + 2 + 2 = 7, and the dump begins
    // with x. In the third case both samples are 1, yet the value is written again after the gap.
    // In the last, 0x8000 is channel 15, the second wire, and 0x0100 is channel 8, the first.
    const Case cases[] = {
        {"ChangesOfKeptChannelsOnly",
         {0x0005, 0x0005, 0xF004, 0x0004, 0x0006},
         {0, 1, 2},
         {},
         "#0\n$dumpvars\n1A\n0B\n1C\n$end\n#2\n0A\n#4\n1B\n#5\n"},
        {"GapsAtBothEnds",
         {1, 0},
         {0},
         {{0, 3, {}}, {2, 2, {}}},
         "#0\n$dumpvars\nxA\n$end\n#3\n1A\n#4\n0A\n#5\nxA\n#7\n"},
        {"GapsBackToBack",
         {1, 1},
         {0},
         {{1, 4, {}}},
         "#0\n$dumpvars\n1A\n$end\n#1\nxA\n#5\n1A\n#6\n"},
        {"ChannelsOfTheSecondByte",
         {0x8000, 0x0100},
         {8, 15},
         {},
         "#0\n$dumpvars\n0A\n1B\n$end\n#1\n1A\n0B\n#2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportDescription d = Channels(c.channels, c.samples.size());
        d.gaps = c.gaps;
        EXPECT_EQ(Body(Export(c.samples, d)), c.body);
    }
}

TEST(VcdWriter, NamesABusOfChannelsWithHolesByItsOwnBits) {
    // Channels 0 and 15 do not follow each other, so the vector is called "bus" and its bits are
    // numbered by place in the list. Sample 0x8000 sets only channel 15, the upper of two bits,
    // and gives b10.
    ExportDescription d = Channels({0, 15}, 2);
    d.bus = true;
    const std::string vcd = Export({0x8000, 0x0001}, d);
    EXPECT_NE(vcd.find("$var wire 2 C bus [1:0] $end\n"), std::string::npos) << vcd;
    EXPECT_EQ(Body(vcd), "#0\n$dumpvars\n0A\n1B\nb10 C\n$end\n#1\n1A\n0B\nb01 C\n#2\n");
}

TEST(VcdWriter, ExportsAPartFromItsFirstSampleOnAtTimeZero) {
    ExportDescription d = Channels({0}, 3);
    // Samples 4, 5 and 6 of the counter have D0 at 0, 1 and 0. They take times 0, 1 and 2, and the
    // closing stamp is 3.
    d.firstSample = 4;
    d.captureSamples = 10;
    const std::string vcd = Export(Counter(10), d);
    EXPECT_NE(vcd.find("3 samples from sample 4 on, of 10. Time 0 is sample 4.\n"),
              std::string::npos)
        << vcd;
    EXPECT_EQ(Body(vcd), "#0\n$dumpvars\n0A\n$end\n#1\n1A\n#2\n0A\n#3\n");
}

TEST(VcdWriter, TakesOneTimeStepPerSampleAsItsTimescale) {
    struct Case {
        double hertz;
        const char* timescale;
    };
    // The step is given in the largest unit that holds it as a whole number: 8 MHz gives 125 ns.
    // The periods of 48 kHz and 3 MHz are whole in no unit, so they are cut to whole femtoseconds.
    const Case cases[] = {
        {8e6, "125 ns"},
        {1e6, "1 us"},
        {10e6, "100 ns"},
        {1, "1 s"},
        {1e12, "1 ps"},
        {48e3, "20833333333 fs"},
        {3e6, "333333333 fs"},
        // An external clock: no time, only samples.
        {0, "1 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hertz);
        EXPECT_EQ(VcdWriter::Timescale(c.hertz), c.timescale);
    }
}

TEST(VcdWriter, SaysInItsHeaderThatAnExternalClocksTimesCountSamples) {
    ExportDescription d = Channels({0}, 1);
    // A rate of 0 stands for an external clock. The format still needs a timescale, so 1 s is
    // written and the header has to say that it means nothing.
    d.sampleRateHz = 0;
    const std::string vcd = Export({0}, d);
    EXPECT_NE(vcd.find("External sample clock, its rate unknown: one time step per sample. The "
                       "times count samples; they are not seconds."),
              std::string::npos)
        << vcd;
    EXPECT_NE(vcd.find("$timescale 1 s $end"), std::string::npos);
}
