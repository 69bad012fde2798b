/*
 * Drives a SimulatedBoard, built from a settings string, through its device calls and checks
 * results, samples and timing. The sample stream is a 16-bit counter, so the stream position at
 * which a frame starts tells what the frame must hold, and lost samples show as a jump. Frame
 * reads need an open stream; a test that wants the paced clock to start at a known moment calls
 * VELMOR_ClearFIFO after opening. Elapsed times are checked against lower bounds alone, so a slow
 * machine does not fail them.
 */
#include "device/SimulatedBoard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Fills the buffer before a read, so that a write behind the requested points shows as a changed
// value.
constexpr uint16_t kUntouched = 0xEEEE;

struct Frame {
    uint32_t result = 0;
    std::vector<uint16_t> samples;  //!< As many as the read reported in bytes
};

std::unique_ptr<SimulatedBoard> MakeBoard(const std::string& settings) {
    return std::make_unique<SimulatedBoard>(SimulatedBoardSettings::Parse(settings));
}

// Opens the stream of board 0 but leaves the FIFO clear to the test, since that call starts a
// paced clock. The check is an EXPECT because gtest's ASSERT macros return without a value and do
// not compile in a function that returns one.
std::unique_ptr<SimulatedBoard> OpenBoard(const std::string& settings) {
    auto board = MakeBoard(settings);
    EXPECT_EQ(board->DIO_StreamOpen(0, kTrueFlag), 0u);
    return board;
}

Frame ReadFrame(SimulatedBoard& board, uint32_t points, uint32_t index = 0) {
    // One element more than asked for: the last is the guard that is checked after the read.
    std::vector<uint16_t> buffer(points + 1, kUntouched);
    // Starts at a value above any frame size used here, so a call that leaves the byte count
    // unset, even a failing one, breaks the check below.
    uint32_t bytes = 0xFFFFFFFF;
    const uint32_t result = board.DIO_StreamFrame(index, points, buffer.data(), &bytes);
    EXPECT_LE(bytes, 2 * points);
    EXPECT_EQ(buffer[points], kUntouched) << "wrote past the frame";
    // Two bytes make a sample: 100 bytes reported leave 50 samples, and a failed read that reports
    // 0 leaves an empty vector.
    buffer.resize(bytes / 2);
    return {result, std::move(buffer)};
}

//! The samples are the counter from stream position first on.
::testing::AssertionResult IsCounterFrom(const std::vector<uint16_t>& samples, uint64_t first) {
    // An empty vector passes, so tests that expect samples check the size as well.
    for (size_t i = 0; i < samples.size(); ++i) {
        // The cast wraps the position as the counter wraps: with first at 65535, sample 0 must be
        // 65535 and sample 1 must be 0.
        const auto expected = static_cast<uint16_t>(first + i);
        if (samples[i] != expected) {
            return ::testing::AssertionFailure()
                   << "sample " << i << " is " << samples[i] << ", expected " << expected;
        }
    }
    return ::testing::AssertionSuccess();
}

uint8_t InputBit0(SimulatedBoard& board) {
    // Neither 0 nor 1, so a read that reports success without storing a value fails a comparison
    // with either.
    uint8_t value = 0xAA;
    EXPECT_EQ(board.DIO_Read1(0, 0, &value), 0u);
    return value;
}

double Elapsed(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

TEST(SimulatedBoard, CounterRunsOnAcrossFramesAndWraps) {
    // Frames larger than the FIFO: an unpaced board never overruns.
    auto board = OpenBoard("unpaced,fifo=16");
    uint64_t position = 0;
    // The third frame starts at position 1001 and wraps after 64535 samples, in the middle of a
    // frame. The frame of 0 points must succeed and leave the position alone, which the last frame
    // shows.
    for (uint32_t points : {1u, 1000u, 65535u, 3u, 8192u, 0u, 8192u}) {
        const Frame frame = ReadFrame(*board, points);
        ASSERT_EQ(frame.result, 0u);
        ASSERT_EQ(frame.samples.size(), points);
        ASSERT_TRUE(IsCounterFrom(frame.samples, position)) << "frame of " << points;
        position += points;
    }
}

TEST(SimulatedBoard, ReopeningRestartsTheCounter) {
    auto board = OpenBoard("unpaced");
    // Moves the counter to 500, so that a reopened stream that merely carried on would be told
    // from one that starts at 0.
    ReadFrame(*board, 500);
    EXPECT_EQ(board->DIO_StreamClose(0), 0u);
    EXPECT_EQ(board->DIO_StreamOpen(0, kTrueFlag), 0u);
    EXPECT_TRUE(IsCounterFrom(ReadFrame(*board, 10).samples, 0));
}

TEST(SimulatedBoard, PacedReadWaitsForTheClock) {
    auto board = OpenBoard("clock=20000");
    // The clock starts here, just before the time stamp, so a few samples may already be due when
    // the measurement begins.
    ASSERT_EQ(board->VELMOR_ClearFIFO(0, 0), 0u);
    const auto start = Clock::now();
    const Frame frame = ReadFrame(*board, 4000);  // 200 ms of samples
    const double elapsedMs = Elapsed(start);
    ASSERT_EQ(frame.result, 0u);
    EXPECT_TRUE(IsCounterFrom(frame.samples, 0));
    // 4000 samples at 20000 a second take 200 ms; the 40 ms of slack cover the gap between the
    // clear and the time stamp.
    EXPECT_GE(elapsedMs, 160.0);
}

TEST(SimulatedBoard, AFrameTakesAtLeastItsBytesOverTheBus) {
    // Frames that wait in the FIFO already, or need no clock at all, still cross the bus:
    // no read delivers faster than it, so a readout of each frame's rate stays near it.
    struct Case {
        const char* settings;
        int frames;
        double bytesPerSecond;
    };
    // The first case makes 200 MB of samples a second, far more than the 40 MB/s expected of the
    // bus when the settings name none. The second has no clock and sets a slower bus of its own.
    for (const Case& c :
         {Case{"clock=100000000,fifo=1000000000", 50, 40e6}, Case{"unpaced,bus=4000000", 5, 4e6}}) {
        SCOPED_TRACE(c.settings);
        auto board = OpenBoard(c.settings);
        ASSERT_EQ(board->VELMOR_ClearFIFO(0, 0), 0u);
        // At 100 MHz, 10 ms give 1,000,000 samples, more than the 409,600 that the 50 frames take,
        // so these reads have nothing to wait for but the bus.
        std::this_thread::sleep_for(milliseconds(10));  // a backlog of frames for a paced one
        const auto start = Clock::now();
        for (int n = 0; n < c.frames; ++n) ASSERT_EQ(ReadFrame(*board, 8192).result, 0u);
        // A frame of 8192 samples is 16384 bytes. Both cases come to 20.48 ms: 50 frames at 40
        // MB/s, and 5 frames at 4 MB/s.
        EXPECT_GE(Elapsed(start), c.frames * 16384 / c.bytesPerSecond * 1000.0);
    }
}

TEST(SimulatedBoard, ClearFifoDropsTheBacklog) {
    auto board = OpenBoard("clock=100000");
    // Starts the clock; the second clear below is the one under test.
    ASSERT_EQ(board->VELMOR_ClearFIFO(0, 0), 0u);
    std::this_thread::sleep_for(milliseconds(20));  // 2000 samples pile up
    ASSERT_EQ(board->VELMOR_ClearFIFO(0, 0), 0u);
    const Frame frame = ReadFrame(*board, 10);
    ASSERT_EQ(frame.result, 0u);
    ASSERT_EQ(frame.samples.size(), 10u);
    // The sleep lasts at least 20 ms, so at least 2000 samples were dropped. The counter runs on
    // through a clear, which is why the frame starts there and not at 0.
    EXPECT_GE(frame.samples[0], 2000u);
    // How long the sleep really took is unknown, so the frame is checked from its own first sample
    // on.
    EXPECT_TRUE(IsCounterFrom(frame.samples, frame.samples[0]));
}

TEST(SimulatedBoard, ReaderBehindTheFifoGetsAnOverrunAndAGap) {
    auto board = OpenBoard("clock=100000,fifo=1000");
    ASSERT_EQ(board->VELMOR_ClearFIFO(0, 0), 0u);
    std::this_thread::sleep_for(milliseconds(50));  // 5000 samples, five FIFOs' worth

    // The overrun is reported by the read that meets it, without samples, and the read after it
    // succeeds again.
    const Frame overrun = ReadFrame(*board, 100);
    EXPECT_EQ(overrun.result, SimulatedBoard::ErrorOverrun);
    EXPECT_TRUE(overrun.samples.empty());

    // The FIFO starts again from where the clock is: the samples it held are gone.
    const Frame next = ReadFrame(*board, 100);
    ASSERT_EQ(next.result, 0u);
    ASSERT_EQ(next.samples.size(), 100u);
    EXPECT_GE(next.samples[0], 5000u);
    EXPECT_TRUE(IsCounterFrom(next.samples, next.samples[0]));
}

TEST(SimulatedBoard, InputBit0RisesAfterTheEndSamplesDelivered) {
    auto board = OpenBoard("unpaced,end=1000");
    EXPECT_EQ(InputBit0(*board), 0);
    // One sample short of the end, so the bit must still be low; the single sample of the next
    // read makes it 1000.
    ReadFrame(*board, 999);
    EXPECT_EQ(InputBit0(*board), 0);
    ReadFrame(*board, 1);
    EXPECT_EQ(InputBit0(*board), 1);
    // It stays high once the stream is closed, and a new stream starts low again.
    EXPECT_EQ(board->DIO_StreamClose(0), 0u);
    EXPECT_EQ(InputBit0(*board), 1);
    EXPECT_EQ(board->DIO_StreamOpen(0, kTrueFlag), 0u);
    EXPECT_EQ(InputBit0(*board), 0);
}

TEST(SimulatedBoard, InputBit0RisesWhenTheClockHasProducedTheEndSamples) {
    // Paced, the clock decides, whether or not the reader takes the samples.
    auto board = OpenBoard("clock=100000,end=500");
    EXPECT_EQ(InputBit0(*board), 0) << "the clock runs only from the FIFO clear";
    ASSERT_EQ(board->VELMOR_ClearFIFO(0, 0), 0u);
    // 500 samples at 100 kHz are due after 5 ms. The generous limit only keeps a bit that does not
    // rise from hanging the test.
    const auto giveUp = Clock::now() + std::chrono::seconds(10);
    // No frame is read in this test, so the bit can rise through the clock alone.
    while (InputBit0(*board) == 0 && Clock::now() < giveUp) {
        std::this_thread::sleep_for(milliseconds(1));
    }
    EXPECT_EQ(InputBit0(*board), 1);
}

TEST(SimulatedBoard, InputBit0ForEndZeroAndNever) {
    // With an end of 0 samples the bit is high from the start, before any read.
    EXPECT_EQ(InputBit0(*OpenBoard("unpaced,end=0")), 1);
    auto never = OpenBoard("unpaced,end=never");
    // 1,310,720 samples in all, so the counter wraps twenty times without raising the bit.
    for (int i = 0; i < 20; ++i) ReadFrame(*never, 65536);
    EXPECT_EQ(InputBit0(*never), 0);
}

TEST(SimulatedBoard, OutputBit8IsRememberedAndReadBack) {
    // The stream stays closed throughout: the output calls do not need it.
    auto board = MakeBoard("");
    EXPECT_FALSE(board->OutputBit8());
    ASSERT_EQ(board->DIO_Write1(0, 8, kTrueFlag), 0u);
    EXPECT_TRUE(board->OutputBit8());
    uint8_t value = 0;
    ASSERT_EQ(board->DIO_Read1(0, 8, &value), 0u);
    EXPECT_EQ(value, 1);

    // Configuring the ports loads the outputs from data: four bytes of 0 drive bit 8 low.
    uint8_t outMask = 0x0A;
    uint32_t data = 0;
    uint8_t tristate = 0;
    ASSERT_EQ(board->DIO_ConfigureEx(0, &outMask, &data, &tristate), 0u);
    EXPECT_FALSE(board->OutputBit8());

    // Bit 8 is low after the configuration, so it is driven high first; otherwise writing 0 would
    // have nothing to change.
    ASSERT_EQ(board->DIO_Write1(0, 8, kTrueFlag), 0u);
    ASSERT_EQ(board->DIO_Write1(0, 8, 0), 0u);
    EXPECT_FALSE(board->OutputBit8());
}

TEST(SimulatedBoard, ReportsItsClockOrZeroForAnExternalOne) {
    struct Case {
        const char* settings;
        double readHz;
    };
    // Numbers may be hexadecimal, as 0x100 for 256 shows. An external clock is reported as 0 even
    // when a rate is given with it.
    for (const Case& c : {Case{"", 8'000'000.0}, Case{"clock=0x100", 256.0}, Case{"external", 0.0},
                          Case{"external,clock=1000", 0.0}}) {
        auto board = MakeBoard(c.settings);
        double readHz = 0.0;
        double writeHz = 5.0;
        EXPECT_EQ(board->DIO_StreamSetClocks(0, &readHz, &writeHz), 0u) << c.settings;
        EXPECT_EQ(readHz, c.readHz) << c.settings;
    }
}

TEST(SimulatedBoard, ExternalClockStillPacesAtTheClockRate) {
    // The rate that an external clock reports as 0 is still the one that paces reads. No FIFO
    // clear comes first, so the frame read has to start the wait by itself.
    auto board = OpenBoard("external,clock=20000");
    const auto start = Clock::now();
    ASSERT_EQ(ReadFrame(*board, 2000).result, 0u);  // 100 ms
    EXPECT_GE(Elapsed(start), 80.0);
}

TEST(SimulatedBoard, DeviceInfoSaysSimulatedAndKeepsToTheNameBuffer) {
    // The mask 0x5 has bits 0 and 2 set: boards 0 and 2 are present, board 1 is not.
    auto board = MakeBoard("boards=0x5");
    EXPECT_EQ(board->GetDevices(), 0x5u);

    char name[256];
    std::fill(std::begin(name), std::end(name), 'x');
    uint32_t pid = 0;
    // Goes in as the room in the buffer and comes back as the length of the name, so the string
    // below needs no terminating zero.
    uint32_t nameSize = sizeof name;
    ASSERT_EQ(board->QueryDeviceInfo(2, &pid, &nameSize, name, nullptr, nullptr), 0u);
    const std::string full(name, nameSize);
    EXPECT_THAT(full, ::testing::HasSubstr("Simulated"));
    EXPECT_EQ(pid, SimulatedBoardSettings{}.productId);

    // Filled again because the first query left its text here, and the check of name[5] needs to
    // find the filler.
    std::fill(std::begin(name), std::end(name), 'x');
    // Too small for the name: the call still succeeds, cuts the name to five characters and adds
    // no terminator behind them.
    nameSize = 5;
    ASSERT_EQ(board->QueryDeviceInfo(0, &pid, &nameSize, name, nullptr, nullptr), 0u);
    EXPECT_EQ(nameSize, 5u);
    EXPECT_EQ(std::string(name, 5), full.substr(0, 5));
    EXPECT_EQ(name[5], 'x') << "wrote past nameSize";
}

TEST(SimulatedBoard, EveryCallOnAnAbsentBoardFails) {
    using Call = std::function<uint32_t(SimulatedBoard&, uint32_t index)>;
    // The order matters for the check on the present board: the stream is opened before the FIFO
    // clear and the frame read, which fail on a closed stream, and DIO_StreamClose comes last.
    const std::vector<std::pair<const char*, Call>> calls = {
        {"QueryDeviceInfo",
         [](SimulatedBoard& b, uint32_t i) {
             uint32_t pid = 0;
             uint32_t size = 16;
             char name[16];
             return b.QueryDeviceInfo(i, &pid, &size, name, nullptr, nullptr);
         }},
        {"DIO_StreamSetClocks",
         [](SimulatedBoard& b, uint32_t i) {
             double read = 0.0;
             double write = 0.0;
             return b.DIO_StreamSetClocks(i, &read, &write);
         }},
        {"DIO_StreamOpen",
         [](SimulatedBoard& b, uint32_t i) { return b.DIO_StreamOpen(i, kTrueFlag); }},
        {"DIO_ConfigureEx",
         [](SimulatedBoard& b, uint32_t i) {
             uint8_t mask = 0x0A;
             uint32_t data = 0;
             uint8_t tristate = 0;
             return b.DIO_ConfigureEx(i, &mask, &data, &tristate);
         }},
        {"VELMOR_ClearFIFO",
         [](SimulatedBoard& b, uint32_t i) { return b.VELMOR_ClearFIFO(i, 0); }},
        {"DIO_StreamFrame",
         [](SimulatedBoard& b, uint32_t i) { return ReadFrame(b, 8, i).result; }},
        {"DIO_Read1",
         [](SimulatedBoard& b, uint32_t i) {
             uint8_t value = 0;
             return b.DIO_Read1(i, 0, &value);
         }},
        {"DIO_Write1", [](SimulatedBoard& b, uint32_t i) { return b.DIO_Write1(i, 8, kTrueFlag); }},
        {"DIO_StreamClose", [](SimulatedBoard& b, uint32_t i) { return b.DIO_StreamClose(i); }},
    };
    auto board = OpenBoard("boards=0x5,unpaced");
    for (const auto& [name, call] : calls) {
        // Boards 1 and 3 are gaps in the mask and 31 is its top bit. 32 and 0xFFFFFFFF lie beyond
        // it, where shifting a 32-bit value by the index would be undefined.
        for (uint32_t index : {1u, 3u, 31u, 32u, 0xFFFFFFFFu}) {
            EXPECT_EQ(call(*board, index), SimulatedBoard::ErrorNoBoard) << name << " " << index;
        }
        EXPECT_EQ(call(*board, 2), 0u) << name << " on a present board";
    }
}

TEST(SimulatedBoard, StreamCallsNeedAnOpenStream) {
    auto board = MakeBoard("unpaced");
    EXPECT_EQ(ReadFrame(*board, 8).result, SimulatedBoard::ErrorStreamNotOpen);
    EXPECT_EQ(board->VELMOR_ClearFIFO(0, 0), SimulatedBoard::ErrorStreamNotOpen);
    EXPECT_EQ(board->DIO_StreamClose(0), 0u) << "closing a closed stream is harmless";
    ASSERT_EQ(board->DIO_StreamOpen(0, kTrueFlag), 0u);
    // An unpaced stream can be read right after opening, without a FIFO clear.
    EXPECT_EQ(ReadFrame(*board, 8).result, 0u);
    ASSERT_EQ(board->DIO_StreamClose(0), 0u);
    EXPECT_EQ(ReadFrame(*board, 8).result, SimulatedBoard::ErrorStreamNotOpen);
}

// Faults, read unpaced so that only the fault decides each frame's outcome.
struct Outcome {
    uint32_t result;
    uint32_t samples;
    uint32_t taken;  //!< Samples the read takes from the stream, delivered or lost
};

// A settings string and the outcomes it must lead to, read one after the other from a single
// stream.
struct FaultCase {
    const char* settings;
    std::vector<Outcome> frames;  //!< Frame reads of 100 points, in order
};

// gtest finds this by argument-dependent lookup and names the settings in its messages; without it
// the struct would be printed as raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << '"' << c.settings << '"';
}

class SimulatedBoardFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SimulatedBoardFaults, FramesFailAsConfiguredAndTheCounterJumpsByWhatWasLost) {
    auto board = OpenBoard(std::string("unpaced,") + GetParam().settings);
    uint64_t position = 0;
    for (size_t i = 0; i < GetParam().frames.size(); ++i) {
        const Outcome& expected = GetParam().frames[i];
        const Frame frame = ReadFrame(*board, 100);
        EXPECT_EQ(frame.result, expected.result) << "frame " << i + 1;
        // Checked before the contents, and fatal, because an empty or short frame could still pass
        // as a counter.
        ASSERT_EQ(frame.samples.size(), expected.samples) << "frame " << i + 1;
        EXPECT_TRUE(IsCounterFrom(frame.samples, position)) << "frame " << i + 1;
        // Advances by what was taken, not by what arrived. With fail-every=3 the third frame loses
        // samples 200 to 299, so the fourth must start at 300.
        position += expected.taken;
    }
}

constexpr Outcome kFull{0, 100, 100};
// A short frame takes only what it delivers: after samples 100 to 149 the next frame starts at
// 150, so nothing is lost.
constexpr Outcome kHalf{0, 50, 50};
constexpr Outcome kGone{SimulatedBoard::ErrorNoBoard, 0, 0};
// A read that times out takes nothing from the stream, yet it counts as a frame for the settings
// that strike every so many frames.
constexpr Outcome kTimedOut{SimulatedBoard::ErrorTimeout, 0, 0};
// A failed frame loses its samples, as a lost transfer does: the next frame starts a frame on.
constexpr Outcome kFailed{SimulatedBoard::ErrorFrameFailed, 0, 100};

// In the combined cases frame 6 is due to be both short and failed, and fails. In the last one the
// failed first frame counts towards vanish-after, so the board is gone at the second.
INSTANTIATE_TEST_SUITE_P(
    Settings, SimulatedBoardFaults,
    ::testing::Values(
        FaultCase{"fail-every=3,fail-code=77",
                  {kFull, kFull, {77, 0, 100}, kFull, kFull, {77, 0, 100}, kFull}},
        FaultCase{"short-every=2", {kFull, kHalf, kFull, kHalf}},
        FaultCase{"vanish-after=2", {kFull, kFull, kGone, kGone}},
        FaultCase{"block-every=2,timeout-ms=20", {kFull, kTimedOut, kFull, kTimedOut}},
        // A frame that is due to fail fails, short or not, and loses a whole frame.
        FaultCase{"fail-every=2,short-every=3", {kFull, kFailed, kHalf, kFailed, kFull, kFailed}},
        FaultCase{"vanish-after=1,fail-every=1", {kFailed, kGone}}));

TEST(SimulatedBoard, PacedFailedFrameWaitsForItsSamplesAndLosesThem) {
    auto board = OpenBoard("clock=20000,fail-every=2");
    ASSERT_EQ(board->VELMOR_ClearFIFO(0, 0), 0u);
    const auto start = Clock::now();
    ASSERT_EQ(ReadFrame(*board, 1000).result, 0u);  // 50 ms of samples
    // Needs samples 1000 to 1999, which are complete 100 ms after the clock started.
    EXPECT_EQ(ReadFrame(*board, 1000).result, SimulatedBoard::ErrorFrameFailed);
    // Failing at once would let the reader run ahead of the clock.
    EXPECT_GE(Elapsed(start), 80.0);
    // The good frame and the failed one took 1000 samples each, so this one starts at 2000.
    const Frame next = ReadFrame(*board, 10);
    ASSERT_EQ(next.result, 0u);
    EXPECT_TRUE(IsCounterFrom(next.samples, 2000));
}

TEST(SimulatedBoard, VanishedBoardIsNoLongerPresent) {
    auto board = OpenBoard("unpaced,vanish-after=1");
    ASSERT_EQ(ReadFrame(*board, 10).result, 0u);
    // The board leaves the mask as soon as its last frame is delivered; no failing read is needed
    // first.
    EXPECT_EQ(board->GetDevices(), 0u);
    uint8_t value = 0;
    EXPECT_EQ(board->DIO_Read1(0, 0, &value), SimulatedBoard::ErrorNoBoard);
    EXPECT_EQ(board->DIO_Write1(0, 8, kTrueFlag), SimulatedBoard::ErrorNoBoard);
}

TEST(SimulatedBoard, ReadsGiveUpAfterTheTimeOut) {
    struct Case {
        const char* settings;
        uint32_t points;
    };
    // A blocking fault, and a paced read whose samples would take ten seconds.
    for (const Case& c :
         {Case{"unpaced,block-every=1,timeout-ms=50", 10}, Case{"clock=10,timeout-ms=50", 100}}) {
        auto board = OpenBoard(c.settings);
        const auto start = Clock::now();
        const Frame frame = ReadFrame(*board, c.points);
        EXPECT_EQ(frame.result, SimulatedBoard::ErrorTimeout) << c.settings;
        EXPECT_TRUE(frame.samples.empty()) << c.settings;
        // Shows that the read did wait before giving up, with 10 ms of slack on the 50 ms.
        EXPECT_GE(Elapsed(start), 40.0) << c.settings;
    }
}

TEST(SimulatedBoard, OtherCallsAnswerWhileAFrameReadWaits) {
    // The time-out is ten times the second that the read needs, so the read ends with its samples
    // and not with an error.
    auto board = OpenBoard("clock=1000,timeout-ms=10000");
    std::atomic<bool> readDone{false};
    std::thread reader([&] {
        EXPECT_EQ(ReadFrame(*board, 1000).result, 0u);  // a second of samples
        readDone = true;
    });
    std::this_thread::sleep_for(milliseconds(50));  // let the read start waiting
    EXPECT_EQ(InputBit0(*board), 0);
    EXPECT_EQ(board->DIO_Write1(0, 8, kTrueFlag), 0u);
    // The read has most of its second left here; a call above that waited for it would have let
    // the flag be set.
    EXPECT_FALSE(readDone) << "DIO_Read1 waited for the frame read";
    // Must be reached on every path, since destroying a joinable std::thread ends the program. The
    // checks above are therefore EXPECTs, which do not return early.
    reader.join();
}

TEST(SimulatedBoard, ThreeThreadsAtOnce) {
    // The end is reached after 50 ms, halfway through the readout, so the input bit changes while
    // all three threads run.
    auto board = OpenBoard("clock=2000000,end=100000");
    ASSERT_EQ(board->VELMOR_ClearFIFO(0, 0), 0u);
    std::atomic<bool> done{false};

    std::thread poller([&] {
        while (!done) {
            uint8_t value = 0;
            EXPECT_EQ(board->DIO_Read1(0, 0, &value), 0u);
            EXPECT_EQ(board->GetDevices(), 1u);
        }
    });
    std::thread writer([&] {
        for (uint32_t i = 0; !done; ++i) EXPECT_EQ(board->DIO_Write1(0, 8, i % 2), 0u);
        // The loop may stop after either value; this last write settles the state that is checked
        // after the join.
        EXPECT_EQ(board->DIO_Write1(0, 8, kTrueFlag), 0u);
    });

    uint64_t position = 0;
    for (int i = 0; i < 50; ++i) {  // 200000 samples, 100 ms
        const Frame frame = ReadFrame(*board, 4000);
        EXPECT_EQ(frame.result, 0u);
        const auto counter = IsCounterFrom(frame.samples, position);
        EXPECT_TRUE(counter);
        if (frame.result != 0 || !counter) break;  // the other threads must still be joined
        position += frame.samples.size();
    }
    // Both loops run until this is set, so it has to come before the joins.
    done = true;
    poller.join();
    writer.join();
    EXPECT_EQ(InputBit0(*board), 1);
    EXPECT_TRUE(board->OutputBit8());
}

}  // namespace
