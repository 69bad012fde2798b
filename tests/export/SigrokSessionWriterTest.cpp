/*
 * Checks the metadata text of a sigrok session, which is made from an export description alone.
 * Each test takes a description from Whole(), changes what it is about, and compares the returned
 * text in full or searches it for one line.
 */
#include "export/SigrokSessionWriter.h"

#include <gtest/gtest.h>

#include <string>

#include "export/ExportTestFiles.h"

using namespace exporttest;

TEST(SigrokSessionWriter, DescribesChannelsRateAndGapsInItsMetadata) {
    ExportDescription d = Whole(1000);
    // Probes are numbered from 1 in the order of this list, not by channel number, so channel 9
    // becomes probe3. The gap adds GAP as the fourth, and 4 bits fit one byte.
    d.channels = {0, 3, 9};
    d.names = {"D0", "D3", "D9"};
    d.gaps = {{10, 8192, {"frame 2 failed with error #31", "frame 3 failed with error #1117"}}};
    // Two failed frames make one gap of 16384 samples, which runs from 10 to 10 + 16384 - 1 =
    // 16393.
    d.gaps.back().samples = 16384;
    EXPECT_EQ(SigrokSessionWriter::Metadata(d),
              "[global]\n"
              "# digirec " DIGIREC_VERSION
              ": 1000 samples of capture.bin from sample 0 on\n"
              "# GAP is high where samples are missing (failed frames); the other channels\n"
              "# hold their last value there\n"
              "# samples 10 to 16393:\n"
              "#   frame 2 failed with error #31\n"
              "#   frame 3 failed with error #1117\n"
              "\n"
              "[device 1]\n"
              "capturefile=logic-1\n"
              "total probes=4\n"
              "samplerate=8000000\n"
              "total analog=0\n"
              "probe1=D0\n"
              "probe2=D3\n"
              "probe3=D9\n"
              "probe4=GAP\n"
              "unitsize=1\n");
}

TEST(SigrokSessionWriter, TakesWholePowersOfTwoBytesPerSample) {
    struct Case {
        size_t channels;
        bool gaps;
        const char* unitsize;
    };
    // GAP takes a bit of its own: 7 channels and GAP still fit one byte, 8 and GAP need two. With
    // 16 and GAP, 17 bits would fit three bytes, but the size goes up to four.
    const Case cases[] = {
        {8, false, "unitsize=1\n"},  {7, true, "unitsize=1\n"},  {8, true, "unitsize=2\n"},
        {16, false, "unitsize=2\n"}, {16, true, "unitsize=4\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, gaps " << c.gaps);
        ExportDescription d = Whole(10);
        // Only the number of channels matters here, so they may all stay 0 and unnamed.
        d.channels.resize(c.channels);
        d.names.resize(c.channels);
        if (c.gaps) d.gaps = {{5, 1, {}}};
        const std::string metadata = SigrokSessionWriter::Metadata(d);
        EXPECT_NE(metadata.find(c.unitsize), std::string::npos) << metadata;
    }
}

TEST(SigrokSessionWriter, GivesNoRateForAnExternalClock) {
    ExportDescription d = Whole(10);
    d.sampleRateHz = 0;
    const std::string metadata = SigrokSessionWriter::Metadata(d);
    // A rate of 0 leaves the line out altogether instead of writing a rate of 0.
    EXPECT_EQ(metadata.find("samplerate="), std::string::npos) << metadata;
    EXPECT_NE(metadata.find("# External sample clock"), std::string::npos) << metadata;
}
