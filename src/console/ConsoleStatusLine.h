#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "capture/ChannelStates.h"
#include "capture/RunProgress.h"

//! One line on a terminal that is rewritten in place (a carriage return, the text, spaces over
//! what is left of the longer text before), for the progress of a run without a window. Other
//! lines are printed above it: Clear() first, Redraw() after.
class ConsoleStatusLine {
public:
    //! Rewrites at most this often.
    static constexpr int64_t IntervalMs = 500;

    explicit ConsoleStatusLine(std::FILE* terminal) : terminal_(terminal) {}

    //! Shows text in place of what the line showed.
    void Show(std::string text);
    //! Shows progress when IntervalMs have passed since the last time (or never), and at once
    //! when the save begins.
    void Update(const RunProgress& progress, int64_t nowMs);
    //! Empties the line and leaves the cursor at its start, for another line to take its place.
    void Clear();
    //! Shows again what the line showed before Clear().
    void Redraw();
    //! Empties the line for good: nothing is redrawn, and the next Update() shows at once.
    void End();

    //! What the line says of a run, what matters most first: with a sample or time limit, the
    //! share done and the time left; for a run held in memory, the memory held against its
    //! bound, for a streamed one the free disk space and when the run fills it at its rate
    //! (room: the memory the system has left besides, or the disk's free bytes; 0 when
    //! unknown); for a run in segments the one being written; time elapsed, samples kept,
    //! frames lost, average rate and bytes. While the file is written: the save's share.
    //!
    //! After those, what the lines did since the line's last update (lines, when any was
    //! looked at: see ChannelStates::Letters) and how often the busiest toggles.
    //!
    //! Within columns (0: no bound) it leaves out what matters least, the frames lost last,
    //! so that a narrow terminal shows no line cut off in the middle of a figure.
    static std::string Text(const RunProgress& progress, uint64_t room, size_t columns = 0,
                            const ChannelStates& lines = {});

private:
    void Write(const std::string& text);
    //! What Text() takes as room, asked of the system now.
    static uint64_t Room(const RunProgress& progress);

    std::FILE* terminal_;
    std::string text_;  //!< What the line shows (or showed before Clear())
    size_t width_ = 0;  //!< Characters on the terminal's line now
    int64_t lastUpdateMs_ = -1;
    ChannelTally lastTally_;  //!< The lines as the last update saw them
    bool saving_ = false;     //!< The line shows the save's progress
};
