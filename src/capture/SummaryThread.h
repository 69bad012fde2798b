#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "description/SampleSummary.h"
#include "description/SummaryBuilder.h"
#include "platform/Thread.h"

//! Makes the summary of a streamed run's samples on a thread of its own, beside the writer:
//! the writer hands over each batch of frames once their bytes are in the file, and takes their
//! buffers back once they are summed up. The pass over the samples, which costs about as much
//! as the write into the page cache, then costs the writer only the handing over, and uses the
//! core that the acquisition thread leaves idle.
//!
//! It holds at most MostFrames; a batch that would pass them waits until the pass has made
//! room. The pass is more than a hundred times faster than the board, so a real run never
//! waits: only a run faster than any board (the unpaced simulation, a benchmark) is held to
//! the pass's pace, rather than leave its file without a summary. The summary is given up
//! only when the system refuses the pass a thread or memory: none then, never one of samples
//! other than the file's.
//!
//! Take(), TakeDone(), Drain() and Finish() are the writer's.
class SummaryThread : public platform::Thread {
public:
    //! Frames it may hold: as many as the writer may hold unwritten (StreamedFrames's
    //! PendingBound), 32 MiB, two seconds of the board at 8 MHz.
    static constexpr size_t MostFrames = 2048;
    //! Why a file got no summary, in words.
    static constexpr const char* LeftOut =
        "the pass that makes it could not go on (the system refused it a thread or memory)";

    explicit SummaryThread(size_t mostFrames = MostFrames);
    ~SummaryThread() override;

    //! Hands over frames written (each a frame buffer's samples), to be summed up after those
    //! handed over before; waits while they would pass the frames it may hold. False when they
    //! are not taken, the summary given up (now, or before): the frames stay the caller's.
    bool Take(std::span<uint16_t* const> frames);
    //! Appends the frames summed up since the last call: the writer's again.
    void TakeDone(std::vector<uint16_t*>& frames);
    //! Waits until every frame handed over is summed up.
    void Drain();
    //! Drains; then the summary of them all since
    //! the last Finish(), or none when it was given up. Either way it starts over.
    std::optional<SampleSummary> Finish();

    void TellToEnd() override;

protected:
    void Execute() override;

private:
    //! Frames summed up in one go, with the lock let go meanwhile.
    static constexpr size_t RoundFrames = 64;

    //! Starts the thread on the first frames; false when the system refuses it.
    bool Started();

    const size_t mostFrames_;
    std::mutex mutex_;              //!< Protects what follows up to builder_
    std::condition_variable work_;  //!< Frames came, or the end
    std::condition_variable idle_;  //!< Every frame handed over is summed up
    std::condition_variable room_;  //!< Frames were summed up, or the end
    std::deque<uint16_t*> queue_;
    std::vector<uint16_t*> done_;
    size_t busy_ = 0;  //!< Frames being summed up, the lock let go
    bool givenUp_ = false;
    bool refused_ = false;    //!< The system refused the thread
    SummaryBuilder builder_;  //!< The thread's while busy_, the writer's once idle
};
