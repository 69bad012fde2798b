#include "console/ConsoleStatusLine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kGiB = 1024 * kMiB;

RunProgress InMemory() {
    RunProgress p;
    p.elapsedSeconds = 12.4;
    p.samplesKept = 98'304'000;
    p.framesLost = 3;
    p.memoryHeld = 200 * kMiB;
    p.frameLimitBytes = 9 * kGiB;
    return p;
}

RunProgress Streamed() {
    RunProgress p = InMemory();
    p.streamed = true;
    p.frameLimitBytes.reset();
    p.elapsedSeconds = 3725;
    return p;
}

RunProgress HalfwayToASampleLimit() {
    RunProgress p = InMemory();
    p.elapsedSeconds = 10.0;
    p.samplesKept = 80'000'000;
    p.sampleLimit = 160'000'000;
    return p;
}

RunProgress NearerATimeLimitThanASampleLimit() {
    RunProgress p = InMemory();
    p.elapsedSeconds = 15.0;
    p.samplesKept = 120'000'000;
    p.sampleLimit = 1'000'000'000;
    p.timeLimitSeconds = 20.0;
    return p;
}

RunProgress Saving() {
    RunProgress p = InMemory();
    p.saving = true;
    p.framesSaved = 1'200;
    p.framesToSave = 4'800;
    return p;
}

TEST(ConsoleStatusLine, SaysWhereTheRunStands) {
    EXPECT_EQ(
        ConsoleStatusLine::Text(InMemory(), 16 * kGiB),
        "0:12  98,304,000 samples, 187.5 MiB, 7.93 M samples/s, 3 frames lost, memory 200.0 MiB "
        "of 9.0 GiB (frame limit)")
        << "InMemoryBoundByTheFrameLimit";
    EXPECT_EQ(
        ConsoleStatusLine::Text(InMemory(), 2 * kGiB),
        "0:12  98,304,000 samples, 187.5 MiB, 7.93 M samples/s, 3 frames lost, memory 200.0 MiB "
        "of 2.2 GiB (available)")
        << "InMemoryBoundByTheMemoryLeft";
    EXPECT_EQ(
        ConsoleStatusLine::Text(InMemory(), 0),
        "0:12  98,304,000 samples, 187.5 MiB, 7.93 M samples/s, 3 frames lost, memory 200.0 MiB "
        "of 9.0 GiB (frame limit)")
        << "InMemoryMemoryUnknown";
    EXPECT_EQ(ConsoleStatusLine::Text(Streamed(), 16 * kGiB),
              "1:02:05  98,304,000 samples, 187.5 MiB, 0.03 M samples/s, 3 frames lost")
        << "StreamedHoldsNoMemoryToSpeakOf";
    EXPECT_EQ(
        ConsoleStatusLine::Text(HalfwayToASampleLimit(), 16 * kGiB),
        "0:10  80,000,000 samples, 152.6 MiB, 8.00 M samples/s, 3 frames lost, memory 200.0 MiB "
        "of 9.0 GiB (frame limit), 50%, 0:10 left")
        << "WithASampleLimit";
    EXPECT_EQ(ConsoleStatusLine::Text(NearerATimeLimitThanASampleLimit(), 16 * kGiB),
              "0:15  120,000,000 samples, 228.9 MiB, 8.00 M samples/s, 3 frames lost, memory 200.0 "
              "MiB of 9.0 GiB (frame limit), 75%, 0:05 left")
        << "WithATimeLimitNearerThanTheSampleLimit";
    EXPECT_EQ(ConsoleStatusLine::Text(Saving(), 16 * kGiB), "Saving: 25% (1,200 of 4,800 frames)")
        << "Saving";
}

TEST(ConsoleStatusLine, RewritesItsLineInPlaceAndClearsItForOtherLines) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ConsoleStatusLine line(file);
    line.Show("a longer text");
    line.Show("short");
    line.Clear();
    line.Redraw();
    line.End();
    line.Redraw();  // nothing after the end
    std::rewind(file);
    std::string written(256, '\0');
    written.resize(std::fread(written.data(), 1, written.size(), file));
    std::fclose(file);
    EXPECT_EQ(written, "\ra longer text\rshort        \r     \r\rshort\r     \r");
}

}  // namespace
