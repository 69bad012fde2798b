#include "console/ConsoleStatusLine.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "description/GroupedDigits.h"
#include "platform/DiskSpace.h"
#include "platform/Terminal.h"

namespace {

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

//! Seconds as a clock shows them: "0:07", "12:30", "1:02:03".
std::string ClockText(double seconds) {
    const auto whole = static_cast<uint64_t>(std::max(0.0, seconds));
    char text[64];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%llu:%02llu:%02llu",
                      static_cast<unsigned long long>(whole / 3600),
                      static_cast<unsigned long long>(whole / 60 % 60),
                      static_cast<unsigned long long>(whole % 60));
    } else {
        std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(whole / 60),
                      static_cast<unsigned long long>(whole % 60));
    }
    return text;
}

std::string BytesText(uint64_t bytes) {
    constexpr double kMiB = 1024.0 * 1024.0;
    const double mib = static_cast<double>(bytes) / kMiB;
    if (mib >= 1024.0) return Fixed(mib / 1024.0, 1) + " GiB";
    return Fixed(mib, 1) + " MiB";
}

//! The share of the limits done (the nearer one when there are two) and the time left.
std::string LimitText(const RunProgress& p) {
    double done = 0.0;
    double left = 0.0;
    // After a trigger the limits count from it: the history before it and the wait do not.
    const uint64_t samples = p.samplesSinceTrigger.value_or(p.samplesKept);
    const double seconds = p.secondsSinceTrigger.value_or(p.elapsedSeconds);
    const double rate = seconds > 0.0 ? static_cast<double>(samples) / seconds : 0.0;
    if (p.sampleLimit && *p.sampleLimit > 0) {
        done = static_cast<double>(samples) / static_cast<double>(*p.sampleLimit);
        if (rate > 0.0)
            left = static_cast<double>(*p.sampleLimit - std::min(samples, *p.sampleLimit)) / rate;
    }
    if (p.timeLimitSeconds && *p.timeLimitSeconds > 0.0) {
        const double byTime = seconds / *p.timeLimitSeconds;
        if (byTime > done) {
            done = byTime;
            left = *p.timeLimitSeconds - seconds;
        }
    }
    const int percent = static_cast<int>(std::min(100.0, std::floor(done * 100.0)));
    return std::to_string(percent) + "%, " + ClockText(std::ceil(std::max(0.0, left))) + " left";
}

std::string FileName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

//! When a streamed run at its average rate fills room on its disk; empty when it never does
//! (the oldest segments go, --keep) or the rate is not known yet.
std::string FullText(const RunProgress& p, uint64_t room) {
    const double bytesPerSecond = 2.0 * p.AverageRate();
    if (!p.streamed || p.diskUseBounded || room == 0 || bytesPerSecond <= 0.0) return {};
    return "full in " + ClockText(static_cast<double>(room) / bytesPerSecond);
}

//! The memory a run held in memory has, or the disk a streamed run writes to; empty when
//! neither is known.
std::string RoomText(const RunProgress& p, uint64_t room) {
    if (p.streamed) return room > 0 ? "disk " + BytesText(room) + " free" : std::string();
    // The run ends at its frame limit; before that, the memory may run out.
    const uint64_t reachable = p.memoryHeld + room;
    if (p.frameLimitBytes && (room == 0 || *p.frameLimitBytes <= reachable)) {
        return "memory " + BytesText(p.memoryHeld) + " of " + BytesText(*p.frameLimitBytes) +
               " (frame limit)";
    }
    if (room > 0) {
        return "memory " + BytesText(p.memoryHeld) + " of " + BytesText(reachable) + " (available)";
    }
    return {};
}

//! A rate in as few characters as tell it: "12", "6.6k", "250k", "8.0M", "16M".
std::string ShortRateText(double perSecond) {
    if (perSecond < 1e3) return Fixed(perSecond, 0);
    const bool mega = perSecond >= 1e6;
    const double units = perSecond / (mega ? 1e6 : 1e3);
    return Fixed(units, units < 10.0 ? 1 : 0) + (mega ? "M" : "k");
}

//! How often the busiest line toggled: "D0 8.0M toggles/s"; empty when no edge was counted.
std::string BusiestText(const ChannelStates& lines, double samplesPerSecond) {
    if (lines.busiest < 0 || samplesPerSecond <= 0.0) return {};
    std::string text = "D";
    text += std::to_string(lines.busiest);
    text += ' ';
    text += ShortRateText(lines.busiestPerSample * samplesPerSecond);
    text += " toggles/s";
    return text;
}

//! A run that keeps nothing until its trigger: the samples looked through so far.
std::string WaitingText(const RunProgress& p) {
    std::string text = "waiting for trigger, " + GroupedDigits(p.samplesSeen) + " samples seen, " +
                       ClockText(p.elapsedSeconds);
    if (p.framesLost > 0)
        text += ", " + GroupedDigits(p.framesLost) + (p.framesLost == 1 ? " frame" : " frames") +
                " lost";
    return text;
}

//! One part of the line: where it stands on the line, and its text.
struct Part {
    int place;
    std::string text;
};

}  // namespace

std::string ConsoleStatusLine::Text(const RunProgress& p, uint64_t room, size_t columns,
                                    const ChannelStates& lines) {
    if (p.saving) {
        if (p.framesToSave == 0) return "Saving: 0%";
        const uint32_t total = p.framesToSave;
        const auto percent =
            static_cast<int>(uint64_t{std::min(p.framesSaved, total)} * 100 / total);
        return "Saving: " + std::to_string(percent) + "% (" + GroupedDigits(p.framesSaved) +
               " of " + GroupedDigits(p.framesToSave) + " frames)";
    }
    // A line as wide as the terminal wraps, and a carriage return no longer reaches its start.
    const size_t width = columns > 1 ? columns - 1 : SIZE_MAX;
    if (p.waitingForTrigger) {
        // The lines are what a person waiting for a trigger looks at.
        std::string text = WaitingText(p);
        // With --rearm, between events: how many came so far, where it fits.
        if (p.events) {
            const std::string events =
                ", " + GroupedDigits(*p.events) + (*p.events == 1 ? " event" : " events");
            if (text.size() + events.size() <= width) text += events;
        }
        if (lines.Known() && text.size() + 2 + ChannelTally::Channels <= width)
            text += ", " + lines.Letters();
        return text;
    }
    // By what matters most, each with its place on the line.
    std::vector<Part> parts;
    if (p.sampleLimit || p.timeLimitSeconds) parts.push_back({0, LimitText(p)});
    parts.push_back(
        {6, GroupedDigits(p.framesLost) + (p.framesLost == 1 ? " frame" : " frames") + " lost"});
    parts.push_back({4, ClockText(p.elapsedSeconds)});
    parts.push_back({5, GroupedDigits(p.samplesKept) + " samples"});
    if (lines.Known()) parts.push_back({9, lines.Letters()});
    if (std::string text = BusiestText(lines, p.LinesRate()); !text.empty())
        parts.push_back({10, text});
    if (std::string text = RoomText(p, room); !text.empty()) parts.push_back({1, text});
    if (!p.segmentFile.empty()) parts.push_back({3, "segment " + FileName(p.segmentFile)});
    if (std::string text = FullText(p, room); !text.empty()) parts.push_back({2, text});
    parts.push_back({7, Fixed(p.AverageRate() / 1e6, 2) + " M samples/s"});
    parts.push_back({8, BytesText(p.Bytes())});

    std::vector<Part> shown;
    size_t length = 0;
    for (Part& part : parts) {
        const size_t more = part.text.size() + (shown.empty() ? 0 : 2);
        if (length + more > width) continue;
        length += more;
        shown.push_back(std::move(part));
    }
    std::sort(shown.begin(), shown.end(),
              [](const Part& a, const Part& b) { return a.place < b.place; });
    std::string text;
    for (const Part& part : shown) text += (text.empty() ? "" : ", ") + part.text;
    return text;
}

void ConsoleStatusLine::Show(std::string text) {
    const size_t columns = platform::TerminalColumns(terminal_);
    // A line longer than the terminal wraps, and a carriage return no longer reaches its start.
    if (columns > 1 && text.size() >= columns) text.resize(columns - 1);
    text_ = std::move(text);
    Write(text_);
}

void ConsoleStatusLine::Update(const RunProgress& progress, int64_t nowMs) {
    // The save begins: said at once, it is often over before the next interval.
    const bool changed = progress.saving != saving_;
    if (!changed && lastUpdateMs_ >= 0 && nowMs - lastUpdateMs_ < IntervalMs) return;
    lastUpdateMs_ = nowMs;
    saving_ = progress.saving;
    const ChannelStates lines = ChannelStates::Between(lastTally_, progress.activity);
    lastTally_ = progress.activity;
    Show(Text(progress, Room(progress), platform::TerminalColumns(terminal_), lines));
}

uint64_t ConsoleStatusLine::Room(const RunProgress& progress) {
    if (!progress.streamed) return platform::AvailableMemoryBytes();
    if (progress.captureFile.empty()) return 0;
    // A run in segments has no file at the capture path: its folder's disk is asked.
    platform::DiskSpace space;
    return platform::QueryDiskSpace(progress.captureFile, space) == 0 ? space.available : 0;
}

void ConsoleStatusLine::Clear() {
    if (width_ == 0) return;
    Write(std::string());
    std::fputc('\r', terminal_);
    std::fflush(terminal_);
}

void ConsoleStatusLine::Redraw() {
    if (!text_.empty()) Write(text_);
}

void ConsoleStatusLine::End() {
    Clear();
    text_.clear();
    lastUpdateMs_ = -1;
    lastTally_ = {};
    saving_ = false;
}

void ConsoleStatusLine::Write(const std::string& text) {
    std::string line = "\r" + text;
    // Spaces over what the longer text before left on the line.
    if (width_ > text.size()) line.append(width_ - text.size(), ' ');
    std::fputs(line.c_str(), terminal_);
    std::fflush(terminal_);
    std::clearerr(terminal_);  // a terminal gone away must not cost the capture
    width_ = text.size();
}
