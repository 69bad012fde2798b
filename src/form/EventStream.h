#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

//! Events of a run for programs (--events FILE|-): one JSON line each, written by a thread of
//! their own from a bounded queue, so that a reader that is slow, or stops reading, never holds
//! up the run. Lines come from the window's thread (see EventLines for what they say).
//!
//! What the queue drops when the reader falls behind is only progress: those lines are left
//! out and counted (the next progress line says how many). A loss, a trigger, a segment's
//! close and the stop are never dropped; losses that come while the queue is full are told in
//! one line once it has room again ("frames": how many, the first and the last).
class EventStream {
public:
    //! Lines the queue holds; progress is taken only while it is less than half full, so that
    //! the lines that are never dropped always find room.
    static constexpr size_t Capacity = 256;

    //! What a line is, for what the queue may do with it.
    enum class Kind { Progress, Loss, Kept };

    EventStream();
    ~EventStream();
    EventStream(const EventStream&) = delete;
    EventStream& operator=(const EventStream&) = delete;

    //! Starts writing to target, a file (made empty) or "-" (the standard output). Empty, or
    //! why it cannot.
    std::string Open(const std::string& target);
    bool IsOpen() const { return writer_ != nullptr; }

    //! Queues a line (without its line end). frame and code: a loss's, to tell losses held
    //! back by their first and last frame.
    void Post(std::string line, Kind kind, uint32_t frame = 0, uint32_t code = 0);
    //! Progress lines left out so far.
    uint64_t DroppedProgress() const;

    //! The end: waits up to waitMs for the writer to write every line and closes the output.
    //! Empty when every line was written; otherwise what was not, and why, in words.
    std::string Finish(uint32_t waitMs);

private:
    class Writer;
    //! What the window's thread and the writer share. The writer holds it too, so that one
    //! left in a write that never returns (a reader that never reads) still finds it there
    //! once the stream is gone.
    struct Shared {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::string> lines;
        bool writing = false;  //!< The writer holds a batch taken from lines
        bool ending = false;   //!< No more lines come: the writer ends once lines is empty
    };
    //! Queues the losses held back, as one line, when there is room; under the lock.
    void PostHeldLosses();
    //! Queues them whatever the queue holds; under the lock.
    void PushHeldLosses();
    static void Strand(std::unique_ptr<Writer> writer);

    std::shared_ptr<Shared> shared_;
    uint64_t droppedProgress_ = 0;  // under the shared lock
    struct HeldLosses {
        uint64_t frames = 0;
        uint32_t first = 0;
        uint32_t last = 0;
        uint32_t lastCode = 0;
    } held_;
    std::unique_ptr<Writer> writer_;
};
