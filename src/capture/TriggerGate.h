#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "capture/FrameGaps.h"
#include "capture/FramePool.h"
#include "capture/TriggerCondition.h"
#include "capture/TriggerScan.h"

//! The gate between the frames a run reads and its sink when the run keeps its samples from a
//! trigger on: until the trigger's condition is met it keeps a fixed number of frames of
//! history and gives the older ones back to the pool to be filled again, so that a run that
//! waits for hours holds no more memory than in its first second. At the trigger it passes on
//! the history (its first frame cut to start at the first sample asked for) and the trigger's
//! frame, then every frame, until the stop condition, if any, is met: the frame holding it is
//! cut after that sample, and nothing more passes.
//!
//! Re-armed (RearmAfter), each trigger begins an event that ends by itself, at its stop
//! condition or once it holds its samples after the trigger; the gate then waits for the next
//! trigger with a history of its own, taken from the frames that follow the event's last one
//! (the rest of that frame is let go: the history never reaches into an event).
//!
//! The collector thread's alone, except the figures any thread may read.
class TriggerGate {
public:
    //! start: none to pass from the first sample (a stop condition alone). preSamples: the
    //! history asked for, in samples; the ring holds enough whole frames of pool's size for
    //! it, taken now and never grown.
    TriggerGate(FramePool& pool, const std::optional<TriggerCondition>& start,
                const std::optional<TriggerCondition>& stop, uint64_t preSamples);
    ~TriggerGate();
    TriggerGate(const TriggerGate&) = delete;
    TriggerGate& operator=(const TriggerGate&) = delete;

    //! What Take() came upon.
    struct Step {
        bool triggered = false;  //!< The trigger was met in this frame
        bool stopped = false;    //!< The stop condition was met in this frame
        //! Re-armed: the event ended in this frame (at its stop condition, or holding its
        //! samples); the last frame passed is its last.
        bool ended = false;
    };
    //! Re-arms the gate after each event: an event holds at most afterTrigger samples from
    //! its trigger's on (the trigger's included), and ends earlier at the stop condition.
    //! Before the first frame.
    void RearmAfter(uint64_t afterTrigger);
    //! Takes the next frame of the run; appends the frames to keep to pass, in order, and
    //! gives the others back.
    Step Take(uint16_t* frame, std::vector<uint16_t*>& pass);

    //! Where the trigger was met. Samples are counted in the run's stream (every sample read,
    //! in order) and in the kept samples (the file).
    struct Moment {
        uint64_t streamSample = 0;  //!< The trigger's sample in the stream
        uint64_t preKept = 0;       //!< Samples of history kept before it: its index in the file
    };
    std::optional<Moment> Trigger() const;
    //! The stop condition's sample among the kept samples; none before it is met.
    std::optional<uint64_t> StopInKept() const;
    //! Samples looked through so far; any thread may ask.
    uint64_t SamplesSeen() const { return seen_.load(std::memory_order_relaxed); }
    //! True once the trigger has been met (at once without a start condition); re-armed,
    //! while an event is being kept.
    bool Triggered() const { return triggered_.load(std::memory_order_relaxed); }
    //! Events begun so far (re-armed; otherwise 1 once triggered); any thread may ask.
    uint32_t Events() const { return events_.load(std::memory_order_relaxed); }
    //! Frames given back unkept before the trigger (or with the history of a run whose
    //! trigger never came); any thread may ask.
    uint64_t FramesLetGo() const { return letGo_.load(std::memory_order_relaxed); }
    //! Where the frames' reads failed: the conditions see no edge or pulse across a gap. Set
    //! before the first frame.
    void SeeGapsIn(FrameGaps* gaps) { gaps_ = gaps; }
    //! Gives back every frame of history held.
    void Drop();

private:
    Step Wait(uint16_t* frame, uint32_t samples, std::vector<uint16_t*>& pass);
    Step Pass(uint16_t* frame, uint32_t from, std::vector<uint16_t*>& pass);
    //! At the trigger, at sample at of its frame: passes the history held and returns the
    //! offset in the trigger's frame where what is kept of it begins.
    uint32_t PassHistory(uint32_t at, std::vector<uint16_t*>& pass);
    //! Drops the first from samples of frame.
    static void CutStart(uint16_t* frame, uint32_t from);
    void Remember(uint16_t* frame);
    //! Gives back a frame that was never passed on.
    void LetGo(uint16_t* frame);
    //! Re-armed: the event has ended; the next frame is looked through for the next trigger.
    void EndEvent();

    FramePool& pool_;
    FrameGaps* gaps_ = nullptr;
    std::optional<TriggerScan> start_;
    std::optional<TriggerScan> stop_;
    const uint64_t preSamples_;
    //! The history: a ring of fixed size, oldest at head_.
    std::vector<uint16_t*> ring_;
    size_t head_ = 0;
    size_t held_ = 0;
    uint64_t kept_ = 0;  //!< Samples passed on so far
    bool stopped_ = false;
    bool rearm_ = false;
    uint64_t afterTrigger_ = UINT64_MAX;  //!< Re-armed: samples an event keeps from its trigger on
    uint64_t eventLeft_ = UINT64_MAX;     //!< Re-armed: samples the event being kept may still take
    std::atomic<uint32_t> events_{0};
    std::atomic<uint64_t> seen_{0};
    std::atomic<bool> triggered_{false};
    std::atomic<uint64_t> letGo_{0};
    mutable std::mutex momentLock_;  //!< Protects trigger_ and stopInKept_
    std::optional<Moment> trigger_;
    std::optional<uint64_t> stopInKept_;
};
