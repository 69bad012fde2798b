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

//! A run that waited 100 s for its trigger, then kept 8 M samples of history and 40 M since.
RunProgress FiveSecondsAfterATrigger() {
    RunProgress p = NearerATimeLimitThanASampleLimit();
    p.elapsedSeconds = 105.0;
    p.samplesKept = 48'000'000;
    p.sampleLimit = 80'000'000;
    p.samplesSinceTrigger = 40'000'000;
    p.secondsSinceTrigger = 5.0;
    return p;
}

RunProgress Saving() {
    RunProgress p = InMemory();
    p.saving = true;
    p.framesSaved = 1'200;
    p.framesToSave = 4'800;
    return p;
}

RunProgress BetweenEvents() {
    RunProgress p = Streamed();
    p.waitingForTrigger = true;
    p.framesLost = 0;
    p.elapsedSeconds = 12.0;
    p.samplesSeen = 99'000'000;
    p.events = 12;
    return p;
}

RunProgress OneFrameLost() {
    RunProgress p = Streamed();
    p.framesLost = 1;
    return p;
}

struct LineCase {
    const char* name;
    RunProgress progress;
    uint64_t room;
    size_t columns;
    const char* text;
    ChannelStates lines = {};
};

//! D0 toggling at a quarter of the samples, D8 to D15 high, the rest low.
ChannelStates PwmOnD0() {
    ChannelStates lines;
    for (size_t line = 0; line < 16; ++line) {
        lines.states[line] = line >= 8 ? ChannelStates::State::High : ChannelStates::State::Low;
    }
    lines.states[0] = ChannelStates::State::Toggling;
    lines.busiest = 0;
    lines.busiestPerSample = 0.25;
    return lines;
}

TEST(ConsoleStatusLine, SaysWhereTheRunStandsWhatMattersFirst) {
    const LineCase cases[] = {
        {"InMemoryBoundByTheFrameLimit", InMemory(), 16 * kGiB, 0,
         "memory 200.0 MiB of 9.0 GiB (frame limit), 0:12, 98,304,000 samples, 3 frames lost, "
         "7.93 M samples/s, 187.5 MiB"},
        {"InMemoryBoundByTheMemoryLeft", InMemory(), 2 * kGiB, 0,
         "memory 200.0 MiB of 2.2 GiB (available), 0:12, 98,304,000 samples, 3 frames lost, "
         "7.93 M samples/s, 187.5 MiB"},
        {"InMemoryMemoryUnknown", InMemory(), 0, 0,
         "memory 200.0 MiB of 9.0 GiB (frame limit), 0:12, 98,304,000 samples, 3 frames lost, "
         "7.93 M samples/s, 187.5 MiB"},
        // When the disk is full at the run's average rate: 52,781 bytes a second.
        {"StreamedWithTheDisksFreeSpace", Streamed(), 12 * kGiB, 0,
         "disk 12.0 GiB free, full in 67:48:41, 1:02:05, 98,304,000 samples, 3 frames lost, "
         "0.03 M samples/s, 187.5 MiB"},
        // The segment being written; with --keep the disk never fills, so no time is told.
        {"StreamedInSegmentsKeepingTheNewest",
         [] {
             RunProgress p = Streamed();
             p.segmentFile = "/data/cap.000003.bin";
             p.diskUseBounded = true;
             return p;
         }(),
         12 * kGiB, 0,
         "disk 12.0 GiB free, segment cap.000003.bin, 1:02:05, 98,304,000 samples, "
         "3 frames lost, 0.03 M samples/s, 187.5 MiB"},
        {"StreamedFreeSpaceUnknown", Streamed(), 0, 0,
         "1:02:05, 98,304,000 samples, 3 frames lost, 0.03 M samples/s, 187.5 MiB"},
        {"OneFrameLost", OneFrameLost(), 0, 0,
         "1:02:05, 98,304,000 samples, 1 frame lost, 0.03 M samples/s, 187.5 MiB"},
        {"WithASampleLimit", HalfwayToASampleLimit(), 16 * kGiB, 0,
         "50%, 0:10 left, memory 200.0 MiB of 9.0 GiB (frame limit), 0:10, 80,000,000 samples, "
         "3 frames lost, 8.00 M samples/s, 152.6 MiB"},
        {"WithATimeLimitNearerThanTheSampleLimit", NearerATimeLimitThanASampleLimit(), 16 * kGiB, 0,
         "75%, 0:05 left, memory 200.0 MiB of 9.0 GiB (frame limit), 0:15, 120,000,000 samples, "
         "3 frames lost, 8.00 M samples/s, 228.9 MiB"},
        // The limits count from the trigger: neither the history nor the wait before it.
        {"AfterATriggerTheLimitsCountFromIt", FiveSecondsAfterATrigger(), 16 * kGiB, 0,
         "50%, 0:05 left, memory 200.0 MiB of 9.0 GiB (frame limit), 1:45, 48,000,000 samples, "
         "3 frames lost, 0.46 M samples/s, 91.6 MiB"},
        // A terminal of 80 columns keeps the share, the time left and the losses, and leaves
        // out what matters least rather than cutting a figure in two.
        {"EightyColumnsInMemory", HalfwayToASampleLimit(), 16 * kGiB, 80,
         "50%, 0:10 left, 0:10, 80,000,000 samples, 3 frames lost, 8.00 M samples/s"},
        {"EightyColumnsStreamed",
         [] {
             RunProgress p = Streamed();
             p.timeLimitSeconds = 7200.0;
             return p;
         }(),
         12 * kGiB, 80,
         "51%, 57:55 left, disk 12.0 GiB free, 1:02:05, 98,304,000 samples, 3 frames lost"},
        {"FortyColumns", HalfwayToASampleLimit(), 16 * kGiB, 40,
         "50%, 0:10 left, 0:10, 3 frames lost"},
        {"Saving", Saving(), 16 * kGiB, 0, "Saving: 25% (1,200 of 4,800 frames)"},
        // The lines come after the losses, the busiest's rate at the samples' rate after them.
        {"TheLines", OneFrameLost(), 0, 0,
         "1:02:05, 98,304,000 samples, 1 frame lost, 0.03 M samples/s, 187.5 MiB, "
         "111111110000000~, D0 6.6k toggles/s",
         PwmOnD0()},
        // After a wait, the lines go by at the rate since the trigger: 8 M samples a second.
        {"TheLinesAfterATrigger", FiveSecondsAfterATrigger(), 16 * kGiB, 0,
         "50%, 0:05 left, memory 200.0 MiB of 9.0 GiB (frame limit), 1:45, 48,000,000 samples, "
         "3 frames lost, 0.46 M samples/s, 91.6 MiB, 111111110000000~, D0 2.0M toggles/s",
         PwmOnD0()},
        {"EightyColumnsWithTheLines", HalfwayToASampleLimit(), 16 * kGiB, 80,
         "50%, 0:10 left, 0:10, 80,000,000 samples, 3 frames lost, 111111110000000~", PwmOnD0()},
        // Nothing kept yet: the samples looked through for the trigger, and any loss.
        {"WaitingForTrigger",
         [] {
             RunProgress p = InMemory();
             p.waitingForTrigger = true;
             p.samplesKept = 0;
             p.samplesSeen = 99'000'000;
             return p;
         }(),
         16 * kGiB, 80, "waiting for trigger, 99,000,000 samples seen, 0:12, 3 frames lost"},
        // With room to spare, what the lines do while the run waits.
        {"WaitingForTriggerWithTheLines",
         [] {
             RunProgress p = InMemory();
             p.waitingForTrigger = true;
             p.framesLost = 0;
             p.samplesSeen = 99'000'000;
             return p;
         }(),
         16 * kGiB, 80, "waiting for trigger, 99,000,000 samples seen, 0:12, 111111110000000~",
         PwmOnD0()},
        // Between the events of --rearm: how many came, before the lines, where it fits.
        {"WaitingBetweenEvents", BetweenEvents(), 16 * kGiB, 80,
         "waiting for trigger, 99,000,000 samples seen, 0:12, 12 events, 111111110000000~",
         PwmOnD0()},
        {"WaitingBetweenEventsNarrow", BetweenEvents(), 16 * kGiB, 56,
         "waiting for trigger, 99,000,000 samples seen, 0:12", PwmOnD0()},
    };
    for (const LineCase& c : cases) {
        const std::string text = ConsoleStatusLine::Text(c.progress, c.room, c.columns, c.lines);
        EXPECT_EQ(text, c.text) << c.name;
        if (c.columns > 0) {
            EXPECT_LT(text.size(), c.columns) << c.name;
        }
    }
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
