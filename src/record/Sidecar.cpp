/*
 * Turns a RunRecord into the JSON text kept beside its capture file, and back. Writing builds the
 * whole text section by section and hands it to an atomic replace; reading loads the text, checks
 * the format name, then the version, and only then fills a record. The section builders and
 * RecordFrom must agree on keys and fixed words, since a missing key or a value of the wrong type
 * throws. Read turns those exceptions into a status and a problem text.
 */
#include "record/Sidecar.h"

#include <cstdio>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/AtomicFile.h"
#include "platform/ErrorText.h"
#include "platform/InputFile.h"

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// ToJson writes this name and Read compares it, so changing it would make existing sidecars
// unreadable.
constexpr const char* kFormatName = "digirec capture sidecar";

// Pads to four hex digits and uses more when needed: 171 gives "0x00AB", and 0x12345 gives
// "0x12345". The longest result, ten characters and the terminator, fits the buffer.
std::string HexId(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

// withSamples picks the one key that differs between the lists: the sample count for short frames,
// the code for failed ones. NotesFrom must get the same flag for the same list.
ordered_json NotesJson(const std::vector<FrameNote>& notes, bool withSamples) {
    ordered_json list = ordered_json::array();
    for (const FrameNote& note : notes) {
        ordered_json entry;
        entry["frame"] = note.frame;
        if (withSamples) {
            entry["samples"] = note.samples;
        } else {
            entry["code"] = note.code;
        }
        entry["at_sample"] = note.atSample;
        list.push_back(std::move(entry));
    }
    return list;
}

// Only samples_per_frame comes from the record, and only it is read back; the other entries tell a
// reader how to decode the raw file.
ordered_json SamplesJson(const RunRecord& r) {
    ordered_json samples;
    samples["layout"] = "raw 16-bit words, one per sample, back to back, no header";
    samples["bits_per_sample"] = 16;
    samples["byte_order"] = "little-endian";
    samples["channels"] = 16;
    samples["channel_of_bit"] = "bit n of a sample is channel n (D0 to D15)";
    samples["samples_per_frame"] = r.samplesPerFrame;
    return samples;
}

// A rate of zero or less stands for an external clock, whose frequency is written as null;
// RecordFrom turns the null back into 0.0.
ordered_json ClockJson(const RunRecord& r) {
    ordered_json clock;
    clock["source"] = r.sampleClockHz > 0.0 ? "internal" : "external";
    // Both branches are wrapped in ordered_json because a conditional expression needs one common
    // type for the number and the null.
    clock["hz"] = r.sampleClockHz > 0.0 ? ordered_json(r.sampleClockHz) : ordered_json(nullptr);
    return clock;
}

// Writes either settings or path, not both. RecordFrom decides which of the two to require from
// the words in kind, so they must stay the same in both places.
ordered_json DeviceJson(const RunRecord& r) {
    ordered_json device;
    device["kind"] = r.simulated ? "simulated board" : "vendor library";
    if (r.simulated) {
        device["settings"] = r.simulationSettings;
    } else {
        device["path"] = r.deviceLibrary;
    }
    return device;
}

// The failed and short counts come from their own fields, not from the lengths of the lists beside
// them.
ordered_json FramesJson(const RunRecord& r) {
    ordered_json frames;
    frames["read"] = r.framesRead;
    frames["written"] = r.framesWritten;
    frames["failed"] = r.framesFailed;
    frames["failed_frames"] = NotesJson(r.failedFrames, false);
    frames["short"] = r.framesShort;
    frames["short_frames"] = NotesJson(r.shortFrames, true);
    frames["odd_byte_count"] = r.framesOddByteCount;
    frames["overruns"] = r.overruns;
    frames["read_after_stop_not_kept"] = r.framesNotKept;
    return frames;
}

// One entry without its expected keys throws and so gives up the whole record, not just that note.
// An empty list gives no notes.
std::vector<FrameNote> NotesFrom(const json& list, bool withSamples) {
    std::vector<FrameNote> notes;
    for (const json& entry : list) {
        FrameNote note;
        note.frame = entry.at("frame").get<uint32_t>();
        if (withSamples) {
            note.samples = entry.at("samples").get<uint32_t>();
        } else {
            note.code = entry.at("code").get<uint32_t>();
        }
        note.atSample = entry.at("at_sample").get<uint64_t>();
        notes.push_back(note);
    }
    return notes;
}

// Reverses HexId; base 16 lets stoul accept the "0x" prefix.
uint32_t ParseHexId(const std::string& text) {
    size_t used = 0;
    const unsigned long value = std::stoul(text, &used, 16);
    // stoul stops quietly at the first character that is no hex digit: "0x12G4" gives used = 4 of
    // 6 and is refused here. The range check matters where unsigned long is wider than 32 bits.
    if (used != text.size() || value > UINT32_MAX) throw std::invalid_argument("bad product id");
    return static_cast<uint32_t>(value);
}

// Every key asked for here is required. The clock's source and the stop reason's text are not
// read, as hz and the reason's key already carry them.
RunRecord RecordFrom(const json& j) {
    RunRecord r;
    r.formatVersion = j.at("format").at("version").get<int>();
    r.digirecVersion = j.at("digirec_version").get<std::string>();
    r.captureFile = j.at("capture_file").get<std::string>();
    r.samplesPerFrame = j.at("samples").at("samples_per_frame").get<uint32_t>();
    const json& clock = j.at("sample_clock");
    r.sampleClockHz = clock.at("hz").is_null() ? 0.0 : clock.at("hz").get<double>();
    const json& board = j.at("board");
    r.boardIndex = board.at("index").get<int32_t>();
    r.boardName = board.at("name").get<std::string>();
    r.productId = ParseHexId(board.at("product_id").get<std::string>());
    const json& device = j.at("device_library");
    // Any other kind counts as a vendor library and must then have a path.
    r.simulated = device.at("kind").get<std::string>() == "simulated board";
    if (r.simulated) {
        r.simulationSettings = device.at("settings").get<std::string>();
    } else {
        r.deviceLibrary = device.at("path").get<std::string>();
    }
    r.streamed = j.at("mode").get<std::string>() == "streamed";
    const json& run = j.at("run");
    r.startedUtc = run.at("started_utc").get<std::string>();
    r.stoppedUtc = run.at("stopped_utc").get<std::string>();
    r.durationSeconds = run.at("duration_seconds").get<double>();
    r.stopReason = StopReasonFromKey(run.at("stop_reason").get<std::string>());
    const json& frames = j.at("frames");
    r.framesRead = frames.at("read").get<uint64_t>();
    r.framesWritten = frames.at("written").get<uint64_t>();
    r.framesFailed = frames.at("failed").get<uint64_t>();
    r.failedFrames = NotesFrom(frames.at("failed_frames"), false);
    r.framesShort = frames.at("short").get<uint64_t>();
    r.shortFrames = NotesFrom(frames.at("short_frames"), true);
    r.framesOddByteCount = frames.at("odd_byte_count").get<uint64_t>();
    r.overruns = frames.at("overruns").get<uint64_t>();
    r.framesNotKept = frames.at("read_after_stop_not_kept").get<uint64_t>();
    const json& file = j.at("file");
    r.samplesInFile = file.at("samples").get<uint64_t>();
    r.bytesInFile = file.at("bytes").get<uint64_t>();
    r.checksumAlgorithm = file.at("checksum").at("algorithm").get<std::string>();
    r.checksum = file.at("checksum").at("value").get<std::string>();
    r.averageSamplesPerSecond = j.at("average_samples_per_second").get<double>();
    return r;
}

}  // namespace

std::string Sidecar::PathFor(const std::string& captureFile) { return captureFile + ".json"; }

// ordered_json keeps keys as they were first assigned, so the order of these statements is the
// order in the file.
std::string Sidecar::ToJson(const RunRecord& r) {
    ordered_json j;
    // The version is the one this code writes, not r.formatVersion, so a record read from an older
    // sidecar goes out in the current format. A braced list of name and value pairs becomes a JSON
    // object.
    j["format"] = {{"name", kFormatName}, {"version", RunRecord::FormatVersion}};
    j["digirec_version"] = r.digirecVersion;
    j["capture_file"] = r.captureFile;
    j["samples"] = SamplesJson(r);
    j["sample_clock"] = ClockJson(r);
    j["board"] = {{"index", r.boardIndex}, {"name", r.boardName}, {"product_id", HexId(r.productId)}};
    j["device_library"] = DeviceJson(r);
    j["mode"] = r.streamed ? "streamed" : "in-memory";
    ordered_json run;
    run["started_utc"] = r.startedUtc;
    run["stopped_utc"] = r.stoppedUtc;
    run["duration_seconds"] = r.durationSeconds;
    // The key is what RecordFrom parses; the text after it is for people.
    run["stop_reason"] = StopReasonKey(r.stopReason);
    run["stop_reason_text"] = StopReasonText(r.stopReason);
    j["run"] = std::move(run);
    j["frames"] = FramesJson(r);
    ordered_json file;
    file["samples"] = r.samplesInFile;
    file["bytes"] = r.bytesInFile;
    file["checksum"] = {{"algorithm", r.checksumAlgorithm}, {"value", r.checksum}};
    j["file"] = std::move(file);
    j["average_samples_per_second"] = r.averageSamplesPerSecond;
    // Names from the run (a board's, a path) may hold any bytes; an invalid UTF-8 sequence is
    // replaced rather than refusing the whole sidecar.
    return j.dump(2, ' ', false, json::error_handler_t::replace) + '\n';
}

// Returns an empty string on success, otherwise the error as text. The JSON is complete before
// Replace is called, so a failure while building it leaves the existing file alone.
std::string Sidecar::Write(const std::string& path, const RunRecord& record, bool durable) {
    const uint32_t error = platform::AtomicFile::Replace(path, ToJson(record), durable);
    return error == 0 ? std::string() : platform::ErrorText(error);
}

Sidecar::ReadResult Sidecar::Read(const std::string& path) {
    using Status = ReadResult::Status;
    ReadResult result;
    std::string text;
    // A nonzero error ends the read; a file that does not exist gets its own status, so the caller
    // can tell it from one that cannot be read.
    if (const uint32_t error = platform::InputFile::ReadAll(path, text)) {
        const bool missing = platform::InputFile::IsNotFound(error);
        result.status = missing ? Status::Missing : Status::Unreadable;
        result.problem = missing ? "there is no sidecar " + path
                                 : "the sidecar " + path + " cannot be read: " +
                                       platform::ErrorText(error);
        return result;
    }
    try {
        const json j = json::parse(text);
        // The name comes first: a version number means something only in a file of this format.
        if (j.at("format").at("name").get<std::string>() != kFormatName) {
            throw std::invalid_argument("it is not a digirec sidecar");
        }
        const int version = j.at("format").at("version").get<int>();
        // Checked before RecordFrom, since a later format may lack keys it requires and would then
        // be reported as unreadable instead. Older versions go on and must have all those keys.
        if (version > RunRecord::FormatVersion) {
            result.status = Status::LaterVersion;
            result.problem = "the sidecar " + path + " is of format version " +
                             std::to_string(version) + ", newer than this digirec reads (" +
                             std::to_string(RunRecord::FormatVersion) + ")";
            return result;
        }
        // Assigned only once RecordFrom has returned, so a failure halfway leaves no partly filled
        // record in the result.
        result.record = RecordFrom(j);
        result.status = Status::Read;
    } catch (const std::exception& error) {
        result.status = Status::Unreadable;
        result.problem = "the sidecar " + path + " cannot be read: " + error.what();
    }
    return result;
}
