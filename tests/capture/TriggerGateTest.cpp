// The gate that keeps a run's samples from its trigger on: where the kept samples begin and
// end, against the counter the frames carry, with history shorter or as long as asked, a
// stop condition, and a ring that holds no more frames than the history needs.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "capture/FrameBuffer.h"
#include "capture/FrameGaps.h"
#include "capture/FramePool.h"
#include "capture/TriggerCondition.h"
#include "capture/TriggerGate.h"

namespace {

std::optional<TriggerCondition> MaybeCondition(const char* text) {
    if (text == nullptr) return std::nullopt;
    TriggerCondition::Parsed parsed = TriggerCondition::Parse(text);
    if (!parsed.condition) throw std::invalid_argument(parsed.problem);
    return parsed.condition;
}

//! A frame of the counter pattern: sample k of the stream holds k mod 65536.
uint16_t* CounterFrame(FramePool& pool, uint64_t first, uint32_t samples = FramePoints) {
    uint16_t* frame = pool.Make();
    for (uint32_t i = 0; i < samples; ++i) frame[i] = static_cast<uint16_t>(first + i);
    FrameBuffer::SampleCount(frame) = samples;
    return frame;
}

struct GateCase {
    const char* name;
    const char* start;  //!< null: none, kept from the first sample
    const char* stop;   //!< null: none
    uint64_t preSamples;
    uint64_t trigger;  //!< The trigger's sample in the stream
    uint64_t preKept;  //!< History kept before it
    std::optional<uint64_t> stopInKept;
};

void PrintTo(const GateCase& c, std::ostream* out) {
    *out << c.name;
}

constexpr uint32_t kFrames = 6;

// On the counter, channel n toggles every 2^n samples: D13 rises at 8192 (a frame's first
// sample), 0x1FFF is frame 0's last sample, D12 is high from 4096 for 4096 samples.
const GateCase kGateCases[] = {
    {"LevelAtTheFirstSample", "D0=0", nullptr, 0, 0, 0, std::nullopt},
    {"PatternAtAFramesLastSample", "pattern=0x1FFF", nullptr, 100, 8191, 100, std::nullopt},
    {"RiseAcrossAFrameBoundary", "D13=rise", nullptr, 4096, 8192, 4096, std::nullopt},
    {"HistoryShorterThanAsked", "D13=rise", nullptr, 10000, 8192, 8192, std::nullopt},
    {"HistoryReachingBackMidFrame", "D14=fall", nullptr, 20000, 32768, 20000, std::nullopt},
    {"EdgeWithHistoryCutShort", "D1=edge", nullptr, 5, 2, 2, std::nullopt},
    {"LevelsTogether", "D0=1,D4=0", nullptr, 1, 1, 1, std::nullopt},
    {"PulseLongerEndsAtItsFall", "D12=pulse>4000", nullptr, 0, 8192, 0, std::nullopt},
    {"PulseShorter", "D11=pulse<3000", nullptr, 8, 4096, 8, std::nullopt},
    {"StopInTheTriggersFrame", "pattern=16", "pattern=32", 0, 16, 0, 16},
    {"StopFramesLater", "D13=rise", "D13=rise", 100, 8192, 100, 100 + 16384},
    {"StopAloneKeepsFromTheStart", nullptr, "D15=rise", 0, 0, 0, 32768},
};

class TriggerGateTest : public ::testing::TestWithParam<GateCase> {};

TEST_P(TriggerGateTest, KeepsTheSamplesFromTheHistoryToTheStop) {
    const GateCase& c = GetParam();
    FramePool pool;
    TriggerGate gate(pool, MaybeCondition(c.start), MaybeCondition(c.stop), c.preSamples);
    std::vector<uint16_t*> passed;
    uint32_t triggeredIn = kFrames;
    uint32_t stoppedIn = kFrames;
    for (uint32_t f = 0; f < kFrames; ++f) {
        const TriggerGate::Step step =
            gate.Take(CounterFrame(pool, uint64_t{f} * FramePoints), passed);
        if (step.triggered) triggeredIn = f;
        if (step.stopped) stoppedIn = f;
    }
    const std::optional<TriggerGate::Moment> moment = gate.Trigger();
    ASSERT_TRUE(moment.has_value());
    EXPECT_EQ(moment->streamSample, c.trigger);
    EXPECT_EQ(moment->preKept, c.preKept);
    if (c.start != nullptr) {
        EXPECT_EQ(triggeredIn, c.trigger / FramePoints);
    }
    EXPECT_EQ(gate.StopInKept(), c.stopInKept);
    if (c.stopInKept) {
        EXPECT_EQ(stoppedIn, (c.trigger - c.preKept + *c.stopInKept) / FramePoints);
    }

    // The kept samples run on from the history's first, without a break, to the stop's.
    const uint64_t first = c.trigger - c.preKept;
    uint64_t kept = 0;
    for (uint16_t* frame : passed) {
        const uint32_t samples = FrameBuffer::SampleCount(frame);
        for (uint32_t i = 0; i < samples; ++i) {
            ASSERT_EQ(frame[i], static_cast<uint16_t>(first + kept + i))
                << "kept sample " << kept + i;
        }
        kept += samples;
        pool.Release(frame);
    }
    const uint64_t all = uint64_t{kFrames} * FramePoints - first;
    EXPECT_EQ(kept, c.stopInKept ? *c.stopInKept + 1 : all);
    EXPECT_EQ(gate.SamplesSeen(), uint64_t{kFrames} * FramePoints);
    // Every frame let go before the trigger was a whole one, before the history.
    EXPECT_EQ(gate.FramesLetGo(), first / FramePoints);
}

INSTANTIATE_TEST_SUITE_P(Trigger, TriggerGateTest, ::testing::ValuesIn(kGateCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TriggerGate, WaitingHoldsNoMoreFramesThanTheHistoryNeeds) {
    // 10000 samples of history: two whole frames before the trigger's, whatever the wait.
    FramePool pool;
    TriggerGate gate(pool, MaybeCondition("D0=rise"), std::nullopt, 10000);
    std::vector<uint16_t*> passed;
    for (uint32_t f = 0; f < 200; ++f) {
        uint16_t* frame = pool.TakeRecycled();
        if (frame == nullptr) frame = pool.Make();
        FrameBuffer::SampleCount(frame) = FramePoints;
        std::fill(frame, frame + FramePoints, uint16_t{0});
        gate.Take(frame, passed);
        ASSERT_LE(pool.Live(), 2u) << "after frame " << f;
    }
    EXPECT_TRUE(passed.empty());
    EXPECT_FALSE(gate.Triggered());
    // The frames given back are filled again: the pool made no more than the ring and one.
    EXPECT_LE(pool.Made(), 3u);
    EXPECT_EQ(gate.FramesLetGo(), 198u);
    gate.Drop();
    EXPECT_EQ(pool.Live(), 0u);
}

TEST(TriggerGate, ShortFramesKeepTheHistoryTheyHold) {
    // Frames of 1000 samples: the ring, sized for whole frames, holds less history than asked.
    FramePool pool;
    TriggerGate gate(pool, MaybeCondition("pattern=5000"), std::nullopt, 9000);
    std::vector<uint16_t*> passed;
    for (uint32_t f = 0; f < 6; ++f)
        gate.Take(CounterFrame(pool, uint64_t{f} * 1000, 1000), passed);
    const std::optional<TriggerGate::Moment> moment = gate.Trigger();
    ASSERT_TRUE(moment.has_value());
    EXPECT_EQ(moment->streamSample, 5000u);
    // Two frames of history (its capacity for 9000) and the trigger's frame up to it.
    EXPECT_EQ(moment->preKept, 2000u);
    ASSERT_FALSE(passed.empty());
    EXPECT_EQ(passed.front()[0], 3000u);
    for (uint16_t* frame : passed) pool.Release(frame);
}

}  // namespace

namespace {

TEST(TriggerGate, SeesNoEdgeAcrossAGap) {
    // D13 is low through the first frame and high from the second's first sample, but a read
    // failed between them: the rise is not seen there, only the next one.
    FramePool pool;
    FrameGaps gaps;
    TriggerGate gate(pool, MaybeCondition("D13=rise"), std::nullopt, 0);
    gate.SeeGapsIn(&gaps);
    std::vector<uint16_t*> passed;
    gate.Take(CounterFrame(pool, 0), passed);
    gaps.Note(FramePoints);
    for (uint32_t f = 1; f < 4; ++f)
        gate.Take(CounterFrame(pool, uint64_t{f} * FramePoints), passed);
    const std::optional<TriggerGate::Moment> moment = gate.Trigger();
    ASSERT_TRUE(moment.has_value());
    EXPECT_EQ(moment->streamSample, 3u * FramePoints);
    for (uint16_t* frame : passed) pool.Release(frame);
}

}  // namespace

namespace {

//! One event of a re-armed gate as its kept samples show it on the counter.
struct KeptEvent {
    uint64_t first;    //!< Its first sample in the stream
    uint64_t preKept;  //!< History before its trigger
    uint64_t samples;  //!< Samples it holds
    bool stopped;      //!< Ended by the stop condition rather than its samples
};

struct RearmCase {
    const char* name;
    const char* start;
    const char* stop;  //!< null: none
    uint64_t preSamples;
    uint64_t afterTrigger;
    std::vector<KeptEvent> events;
};

void PrintTo(const RearmCase& c, std::ostream* out) {
    *out << c.name;
}

// On the counter D12 rises at 4096 + 8192k, D13 at 8192 + 16384k, and D11 falls at 4096k.
const RearmCase kRearmCases[] = {
    // Each event ends in its trigger's frame; the next frame has the next rise.
    {"AnEventAFrame",
     "D12=rise",
     nullptr,
     100,
     1000,
     {{3996, 100, 1100, false},
      {12188, 100, 1100, false},
      {20380, 100, 1100, false},
      {28572, 100, 1100, false},
      {36764, 100, 1100, false},
      {44956, 100, 1100, false}}},
    // The history after an event starts at the frame after its last: never inside it.
    {"HistoryNeverReachesIntoTheEventBefore",
     "D13=rise",
     nullptr,
     20000,
     100,
     {{0, 8192, 8292, false}, {16384, 8192, 8292, false}, {32768, 8192, 8292, false}}},
    // The stop condition ends each event at its sample, in the frame after the trigger's.
    {"StopConditionEndsEach",
     "D12=rise",
     "D11=fall",
     0,
     UINT64_MAX,
     {{4096, 0, 4097, true}, {20480, 0, 4097, true}, {36864, 0, 4097, true}}},
    // The trigger's own sample is an event's whole.
    {"OneSampleEach",
     "D12=rise",
     nullptr,
     0,
     1,
     {{4096, 0, 1, false},
      {12288, 0, 1, false},
      {20480, 0, 1, false},
      {28672, 0, 1, false},
      {36864, 0, 1, false},
      {45056, 0, 1, false}}},
};

class TriggerGateRearmTest : public ::testing::TestWithParam<RearmCase> {};

TEST_P(TriggerGateRearmTest, KeepsEachEventFromItsHistoryToItsEnd) {
    const RearmCase& c = GetParam();
    FramePool pool;
    TriggerGate gate(pool, MaybeCondition(c.start), MaybeCondition(c.stop), c.preSamples);
    gate.RearmAfter(c.afterTrigger);
    std::vector<KeptEvent> events;
    std::vector<uint16_t*> passed;
    for (uint32_t f = 0; f < kFrames; ++f) {
        passed.clear();
        const TriggerGate::Step step =
            gate.Take(CounterFrame(pool, uint64_t{f} * FramePoints), passed);
        if (step.triggered) {
            const TriggerGate::Moment moment = *gate.Trigger();
            events.push_back({moment.streamSample - moment.preKept, moment.preKept, 0, false});
        }
        for (uint16_t* frame : passed) {
            ASSERT_FALSE(events.empty()) << "a frame passed outside an event, in frame " << f;
            KeptEvent& event = events.back();
            // The event's samples run on from its first without a break.
            const uint32_t samples = FrameBuffer::SampleCount(frame);
            for (uint32_t i = 0; i < samples; ++i) {
                ASSERT_EQ(frame[i], static_cast<uint16_t>(event.first + event.samples + i))
                    << "event " << events.size() << ", its sample " << event.samples + i;
            }
            event.samples += samples;
            pool.Release(frame);
        }
        if (!step.ended) continue;
        events.back().stopped = step.stopped;
        EXPECT_FALSE(gate.Triggered()) << "the gate waits again after frame " << f;
    }
    ASSERT_EQ(events.size(), c.events.size());
    for (size_t k = 0; k < events.size(); ++k) {
        SCOPED_TRACE("event " + std::to_string(k + 1));
        EXPECT_EQ(events[k].first, c.events[k].first);
        EXPECT_EQ(events[k].preKept, c.events[k].preKept);
        EXPECT_EQ(events[k].samples, c.events[k].samples);
        EXPECT_EQ(events[k].stopped, c.events[k].stopped);
    }
    EXPECT_EQ(gate.Events(), c.events.size());
    gate.Drop();
    EXPECT_EQ(pool.Live(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Trigger, TriggerGateRearmTest, ::testing::ValuesIn(kRearmCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
