#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "capture/SplitOptions.h"
#include "capture/TriggerOptions.h"

//! How the command line asks runs to be made and described.
struct RunOptions {
    //! Write CAPTURE_FILE.json beside each capture saved (off: --no-sidecar).
    bool sidecar = true;
    //! Write the frames to the capture file while the run goes on (--stream).
    bool stream = false;
    //! Streaming in segments (--split, --keep, --keep-free); inactive without --split.
    SplitOptions split;
    //! Streaming: make the file durable this often; 0: leave it to the system.
    double syncSeconds = 0.0;
    //! Keeping the samples from a trigger on, or up to a stop condition (--trigger,
    //! --pre-trigger, --stop-trigger); inactive without either condition.
    TriggerOptions trigger;
    //! Frames attempted before a run stops by itself. When not given: the built-in limit for a
    //! run held in memory, none for a streamed run.
    std::optional<uint32_t> frameLimit;
    //! Samples after which a run stops by itself, its file holding exactly that many (--samples).
    std::optional<uint64_t> sampleLimit;
    //! Milliseconds of capture after which a run stops by itself (--time).
    std::optional<uint64_t> timeLimitMs;
    //! Without a window: the log stays off standard output (--quiet).
    bool quiet = false;
    //! Where each run's events go as JSON lines (--events): a file, "-" for standard output;
    //! empty: nowhere.
    std::string events;
    //! The board selected at start-up (--board); when not given, the first one listed.
    std::optional<int32_t> board;
    //! --capture-dir: each run writes a new file in this folder, named by its start time,
    //! rather than the one capture path; empty: the capture path.
    std::string captureFolder;

    // The device library, as the sidecar names it.
    bool simulated = true;           //!< The simulated board rather than a vendor library
    std::string deviceLibrary;       //!< The vendor library's path, as given
    std::string simulationSettings;  //!< The simulated board's settings, as given
};
