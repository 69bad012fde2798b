/*
 * Turns the things that happen in a run into single lines of JSON text. A method takes an object
 * from Line, already stamped with the current time, adds its own fields and hands it to Text,
 * which serializes it without a line end. The objects are ordered ones, so fields appear in the
 * order they were first assigned. Nothing is kept between calls.
 */
#include "form/EventLines.h"

#include <chrono>
#include <cstdio>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/UtcTime.h"

using nlohmann::ordered_json;

namespace {

//! A line's first fields: what happened, and when.
ordered_json Line(const char* event) {
    ordered_json line;
    line["event"] = event;
    line["time_utc"] = platform::UtcTimeText(std::chrono::system_clock::now());
    return line;
}

// The indent of -1 asks for compact output, and JSON escapes line breaks inside strings, so the
// result is always one physical line.
std::string Text(const ordered_json& line) {
    // Names (a path, a board's) may hold any bytes; an invalid UTF-8 sequence is replaced
    // rather than losing the line.
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// An absent value stays in the line as null, so a limit of 0 can be told from no limit. Both arms
// are spelled ordered_json because the conditional needs one common type.
template <typename Value>
ordered_json OrNull(const std::optional<Value>& value) {
    return value ? ordered_json(*value) : ordered_json(nullptr);
}

// For plain strings, where empty stands for absent.
ordered_json OrNull(const std::string& text) {
    return text.empty() ? ordered_json(nullptr) : ordered_json(text);
}

}  // namespace

std::string EventLines::Started(const Start& s) {
    ordered_json line = Line("started");
    // The library takes a list of pairs that each begin with a string as an object, not an array.
    line["format"] = {{"name", FormatName}, {"version", FormatVersion}};
    line["capture"] = OrNull(s.captureFile);
    // Room enough for any value: "0x", at most eight digits and the terminator take 11 characters.
    // 0xAB becomes "0x00AB".
    char productId[16];
    std::snprintf(productId, sizeof productId, "0x%04X", s.productId);
    line["board"] = {{"index", s.boardIndex}, {"name", s.boardName}, {"product_id", productId}};
    line["clock_hz"] = s.clockHz > 0 ? ordered_json(s.clockHz) : ordered_json(nullptr);
    line["options"] = {{"streamed", s.streamed},
                       {"frame_limit", OrNull(s.frameLimit)},
                       {"sample_limit", OrNull(s.sampleLimit)},
                       {"time_limit_seconds", OrNull(s.timeLimitSeconds)}};
    return Text(line);
}

std::string EventLines::ProgressLine(const Progress& p) {
    ordered_json line = Line("progress");
    line["elapsed_seconds"] = p.elapsedSeconds;
    line["samples"] = p.samples;
    // Derived at two bytes a sample: 1000 samples give 2000 bytes.
    line["bytes"] = p.samples * 2;
    line["samples_per_second"] = p.samplesPerSecond;
    line["frames_lost"] = p.framesLost;
    line["backlog_frames"] = p.backlogFrames;
    line["progress_dropped"] = p.progressDropped;
    line["lines"] = p.lines;
    if (p.busiestLine >= 0) {
        line["busiest_line"] = p.busiestLine;
        line["busiest_toggles_per_second"] = p.busiestTogglesPerSecond;
    } else {
        line["busiest_line"] = nullptr;
        line["busiest_toggles_per_second"] = 0;
    }
    return Text(line);
}

std::string EventLines::Loss(uint32_t frame, uint32_t code) {
    // A single loss is a range of one, so both kinds share one layout: frame 31 with code 121
    // gives frames 1, first_frame 31 and last_frame 31.
    return LossesHeldBack(1, frame, frame, code);
}

std::string EventLines::LossesHeldBack(uint64_t frames, uint32_t first, uint32_t last,
                                       uint32_t lastCode) {
    ordered_json line = Line("loss");
    line["frames"] = frames;
    line["first_frame"] = first;
    line["last_frame"] = last;
    line["code"] = lastCode;
    return Text(line);
}

std::string EventLines::Triggered(const Trigger& t) {
    ordered_json line = Line("triggered");
    line["condition"] = t.condition;
    line["sample_in_file"] = t.sampleInFile;
    line["trigger_utc"] = t.utc;
    line["pre_trigger_samples"] = t.preTriggerKept;
    if (t.event > 0) {
        line["event"] = t.event;
        line["file"] = t.file;
    }
    return Text(line);
}

std::string EventLines::SegmentClosed(const std::string& file, uint32_t index, uint64_t samples,
                                      const std::string& checksum) {
    ordered_json line = Line("segment-closed");
    line["file"] = file;
    line["index"] = index;
    line["samples"] = samples;
    line["checksum"] = OrNull(checksum);
    return Text(line);
}

std::string EventLines::Stopped(const Stop& s) {
    ordered_json line = Line("stopped");
    line["reason"] = StopReasonKey(s.reason);
    line["reason_text"] = StopReasonText(s.reason);
    line["outcome"] = s.outcome;
    line["exit_status"] = s.exitStatus;
    line["samples"] = s.samples;
    line["sidecar"] = OrNull(s.sidecar);
    return Text(line);
}
