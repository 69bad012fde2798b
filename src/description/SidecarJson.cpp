/*
 * Translates between a RunRecord and the JSON that describes it, in both directions. Object puts
 * the record together from one helper per section, and Text makes the file's text of it. On the
 * way back Load parses the file, FormatName tells what kind it is, and RecordFrom fills a record
 * field by field before CheckAgrees compares the fields with each other. The writing and reading
 * helpers share their key names only by spelling, so a key changed in one has to be changed in its
 * counterpart.
 */
#include "description/SidecarJson.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

#include "description/GroupedDigits.h"
#include "platform/ErrorText.h"
#include "platform/InputFile.h"

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

//! The samples a frame may hold. Each failed frame listed is that many samples of gap, which
//! an export fills in: 0 would drop every gap, and a count in the billions would fill gigabytes
//! per frame. digirec's frames hold 8,192; the bound leaves room for boards that read more.
constexpr uint32_t kMostSamplesPerFrame = uint32_t{1} << 20;

// At least four digits, padded with zeros: 3344 gives "0x0D10", while 0x12345 keeps all five.
// ProductId reads either back.
std::string HexId(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

// The two lists differ in one key: failed frames carry a code, short frames their samples.
// NotesFrom has to be called with the same flag, or it asks for a key that was not written.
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

// Only samples_per_frame varies with the record. CheckAgrees holds a file to the same bits, byte
// order and channels, so a change to those here has to be made there too.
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

// A rate of 0 or less stands for an external clock and is written as null; RecordFrom turns null
// back into 0.0.
ordered_json ClockJson(const RunRecord& r) {
    ordered_json clock;
    clock["source"] = r.sampleClockHz > 0.0 ? "internal" : "external";
    clock["hz"] = r.sampleClockHz > 0.0 ? ordered_json(r.sampleClockHz) : ordered_json(nullptr);
    return clock;
}

// The kind decides which of the two keys follows, and RecordFrom asks for that one alone. It
// compares with "simulated board" letter for letter, so the two spellings must stay the same.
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

// A count may exceed its list, which stops at RunRecord::NotesKept; ExpectCounted checks both
// pairs on the way back.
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
    frames["failed_after_stop"] = r.framesFailedAfterStop;
    return frames;
}

std::vector<FrameNote> NotesFrom(const JsonField& list, bool withSamples) {
    std::vector<FrameNote> notes;
    for (const JsonField& entry : list.Entries()) {
        FrameNote note;
        note.frame = entry["frame"].WholeNumber<uint32_t>();
        if (withSamples) {
            note.samples = entry["samples"].WholeNumber<uint32_t>();
        } else {
            note.code = entry["code"].WholeNumber<uint32_t>();
        }
        note.atSample = entry["at_sample"].WholeNumber<uint64_t>();
        notes.push_back(note);
    }
    return notes;
}

//! A product id as HexId writes it ("0x0D10").
uint32_t ProductId(const JsonField& field) {
    const std::string text = field.Text();
    const char* begin = text.data();
    const char* end = begin + text.size();
    // std::from_chars takes no 0x prefix in base 16, so it is stepped over here; digits without
    // one are accepted too.
    if (text.starts_with("0x") || text.starts_with("0X")) begin += 2;
    uint32_t value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value, 16);
    // stop must reach the end, so "0x0D1G" is refused and not read as 0x0D1. No digits at all, or
    // a value beyond 32 bits, sets error.
    if (error != std::errc() || stop != end) {
        throw JsonField::Unfit(field.Name() + " is not a hexadecimal number like 0x0D10");
    }
    return value;
}

//! A value the format fixes: another would have a reader take the samples wrongly.
void ExpectFixed(const JsonField& field, const json& fixed, const char* what) {
    // JSON texts are compared, so the type counts as well: the byte order carries its quotes, and
    // the number 16 has none.
    if (field.Written() != fixed.dump()) {
        throw JsonField::Unfit(field.Name() + " is " + field.Written() +
                               ": the format's samples are " + what);
    }
}

//! A count of frames beside the list of them, which holds the first RunRecord::NotesKept: a
//! shorter list holds them all. Otherwise gaps would be missed, or looked for in vain.
void ExpectCounted(const JsonField& count, uint64_t counted, const JsonField& list, size_t listed) {
    // Three counted and three listed pass. Seven with five listed pass only if NotesKept is 5, the
    // list then being full. A count below its list's length never passes.
    if (counted == listed || (counted > listed && listed == RunRecord::NotesKept)) return;
    throw JsonField::Unfit(count.Name() + " is " + GroupedDigits(counted) + " where " +
                           list.Name() + " lists " + GroupedDigits(listed) +
                           " (a list of fewer than " + GroupedDigits(RunRecord::NotesKept) +
                           " holds them all)");
}

//! What the format forbids of values that are each of the right kind.
void CheckAgrees(const JsonField& j, const RunRecord& r) {
    if (r.formatVersion < 1) {
        throw JsonField::Unfit(j["format"]["version"].Name() + " is " +
                               std::to_string(r.formatVersion) + ": versions start at 1");
    }
    const JsonField samples = j["samples"];
    ExpectFixed(samples["bits_per_sample"], 16, "16 bits each");
    ExpectFixed(samples["byte_order"], "little-endian", "little-endian");
    ExpectFixed(samples["channels"], 16, "16 channels wide");
    // At the upper bound a frame is 1,048,576 samples, or 2 MiB.
    if (r.samplesPerFrame < 1 || r.samplesPerFrame > kMostSamplesPerFrame) {
        const JsonField perFrame = samples["samples_per_frame"];
        throw JsonField::Unfit(perFrame.Name() + " is " + perFrame.Written() +
                               ": a frame holds 1 to " + GroupedDigits(kMostSamplesPerFrame) +
                               " samples");
    }
    const JsonField hz = j["sample_clock"]["hz"];
    // RecordFrom makes 0.0 of a null, so the JSON field itself is asked: null is an external
    // clock, while a written 0, though it gives the same record, is refused.
    if (!hz.IsNull() && !(r.sampleClockHz > 0 && std::isfinite(r.sampleClockHz))) {
        throw JsonField::Unfit(hz.Name() + " is " + hz.Written() +
                               ": a clock runs at more than 0 Hz (null: an external clock)");
    }
    const JsonField frames = j["frames"];
    ExpectCounted(frames["failed"], r.framesFailed, frames["failed_frames"], r.failedFrames.size());
    ExpectCounted(frames["short"], r.framesShort, frames["short_frames"], r.shortFrames.size());
    const JsonField file = j["file"];
    // Whole-number division lets a lone last byte through: 16,385 bytes go with 8,192 samples.
    if (r.samplesInFile != r.bytesInFile / 2) {
        throw JsonField::Unfit(file["samples"].Name() + " is " + GroupedDigits(r.samplesInFile) +
                               " where " + file["bytes"].Name() + " holds " +
                               GroupedDigits(r.bytesInFile / 2) + " (two bytes a sample)");
    }
}

ordered_json SegmentJson(const SegmentPlace& s) {
    ordered_json segment;
    segment["index"] = s.index;
    segment["run_index"] = s.runIndex;
    segment["first_sample"] = s.firstSample;
    segment["first_sample_utc"] = s.firstSampleUtc;
    segment["previous"] = SidecarJson::OrNull(s.previous);
    segment["next"] = SidecarJson::OrNull(s.next);
    segment["open"] = s.open;
    return segment;
}

SegmentPlace SegmentFrom(const JsonField& j) {
    SegmentPlace s;
    s.index = j["index"].WholeNumber<uint32_t>();
    s.runIndex = j["run_index"].Text();
    s.firstSample = j["first_sample"].WholeNumber<uint64_t>();
    s.firstSampleUtc = j["first_sample_utc"].Text();
    s.previous = j["previous"].TextOrEmpty();
    s.next = j["next"].TextOrEmpty();
    s.open = j["open"].Flag();
    if (s.index < 1) throw JsonField::Unfit(j["index"].Name() + " is 0: segments count from 1");
    return s;
}

ordered_json TriggerJson(const TriggerRecord& t) {
    // Null and 0 differ here: 0 is a sample number like any other, null says that none is
    // recorded.
    const auto orNull = [](const std::optional<uint64_t>& value) {
        return value ? ordered_json(*value) : ordered_json(nullptr);
    };
    ordered_json trigger;
    trigger["condition"] = SidecarJson::OrNull(t.condition);
    trigger["stop_condition"] = SidecarJson::OrNull(t.stopCondition);
    trigger["sample_in_file"] = orNull(t.sampleInFile);
    trigger["utc"] = SidecarJson::OrNull(t.utc);
    trigger["pre_trigger_samples_asked"] = t.preTriggerAsked;
    trigger["pre_trigger_samples_kept"] = t.preTriggerKept;
    trigger["samples_before_file"] = t.samplesBefore;
    trigger["frames_failed_before_file"] = t.framesFailedBefore;
    trigger["stop_sample_in_file"] = orNull(t.stopSampleInFile);
    return trigger;
}

TriggerRecord TriggerFrom(const JsonField& j) {
    // Keeps a null as no value rather than as 0, so the difference that TriggerJson writes
    // survives the round trip.
    const auto optional = [](const JsonField& field) {
        return field.IsNull() ? std::optional<uint64_t>() : field.WholeNumber<uint64_t>();
    };
    TriggerRecord t;
    t.condition = j["condition"].TextOrEmpty();
    t.stopCondition = j["stop_condition"].TextOrEmpty();
    t.sampleInFile = optional(j["sample_in_file"]);
    t.utc = j["utc"].TextOrEmpty();
    t.preTriggerAsked = j["pre_trigger_samples_asked"].WholeNumber<uint64_t>();
    t.preTriggerKept = j["pre_trigger_samples_kept"].WholeNumber<uint64_t>();
    t.samplesBefore = j["samples_before_file"].WholeNumber<uint64_t>();
    t.framesFailedBefore = j["frames_failed_before_file"].WholeNumber<uint64_t>();
    t.stopSampleInFile = optional(j["stop_sample_in_file"]);
    return t;
}

}  // namespace

// Sets the order in which the file shows its keys, as ordered_json keeps them the way they were
// inserted. Name and version come from the caller, because the sidecar and the run index share the
// rest; the record's own formatVersion is not written.
ordered_json SidecarJson::Object(const RunRecord& r, const char* formatName, int version) {
    ordered_json j;
    // A braced list whose elements are all pairs led by a string becomes a JSON object and not an
    // array; the board and the checksum below rely on the same rule.
    j["format"] = {{"name", formatName}, {"version", version}};
    j["digirec_version"] = r.digirecVersion;
    j["capture_file"] = r.captureFile;
    j["samples"] = SamplesJson(r);
    j["sample_clock"] = ClockJson(r);
    j["board"] = {
        {"index", r.boardIndex}, {"name", r.boardName}, {"product_id", HexId(r.productId)}};
    j["device_library"] = DeviceJson(r);
    j["mode"] = r.streamed ? "streamed" : "in-memory";
    // Segment and trigger are left out altogether, not written as null, when the record has none.
    // RecordFrom tests for both keys before it reads them.
    if (r.segment) j["segment"] = SegmentJson(*r.segment);
    if (r.trigger) j["trigger"] = TriggerJson(*r.trigger);
    ordered_json run;
    run["started_utc"] = r.startedUtc;
    run["stopped_utc"] = r.stoppedUtc;
    run["duration_seconds"] = r.durationSeconds;
    run["stop_reason"] = StopReasonKey(r.stopReason);
    // For people only: RecordFrom reads stop_reason and not this, so the wording can change where
    // the key cannot.
    run["stop_reason_text"] = StopReasonText(r.stopReason);
    if (r.sampleLimit) run["sample_limit"] = *r.sampleLimit;
    if (r.timeLimitSeconds) run["time_limit_seconds"] = *r.timeLimitSeconds;
    // A frame read that never returned: the board stopped delivering when it began.
    run["board_stopped_delivering_utc"] = OrNull(r.stalledSinceUtc);
    j["run"] = std::move(run);
    j["frames"] = FramesJson(r);
    ordered_json file;
    file["samples"] = r.samplesInFile;
    file["bytes"] = r.bytesInFile;
    if (r.lastFrameCutTo > 0) file["last_frame_cut_to_samples"] = r.lastFrameCutTo;
    file["checksum"] = {{"algorithm", r.checksumAlgorithm}, {"value", r.checksum}};
    j["file"] = std::move(file);
    j["average_samples_per_second"] = r.averageSamplesPerSecond;
    return j;
}

ordered_json SidecarJson::OrNull(const std::string& text) {
    return text.empty() ? ordered_json(nullptr) : ordered_json(text);
}

// Indents by two spaces, keeps letters beyond ASCII as UTF-8 instead of escaping them, and adds
// the final newline that dump does not give.
std::string SidecarJson::Text(const ordered_json& j) {
    // Names from the run (a board's, a path) may hold any bytes; an invalid UTF-8 sequence is
    // replaced rather than refusing the whole file.
    return j.dump(2, ' ', false, json::error_handler_t::replace) + '\n';
}

// Reads the fields one by one, then checks them against each other. The first failure throws, so
// no half-filled record reaches the caller.
RunRecord SidecarJson::RecordFrom(const JsonField& j) {
    RunRecord r;
    r.formatVersion = j["format"]["version"].WholeNumber<int>();
    r.digirecVersion = j["digirec_version"].Text();
    r.captureFile = j["capture_file"].Text();
    r.samplesPerFrame = j["samples"]["samples_per_frame"].WholeNumber<uint32_t>();
    const JsonField hz = j["sample_clock"]["hz"];
    r.sampleClockHz = hz.IsNull() ? 0.0 : hz.Number();
    const JsonField board = j["board"];
    r.boardIndex = board["index"].WholeNumber<int32_t>();
    r.boardName = board["name"].Text();
    r.productId = ProductId(board["product_id"]);
    const JsonField device = j["device_library"];
    // Any other kind is taken for a vendor library, and its path is then asked for.
    r.simulated = device["kind"].Text() == "simulated board";
    if (r.simulated) {
        r.simulationSettings = device["settings"].Text();
    } else {
        r.deviceLibrary = device["path"].Text();
    }
    // A run's index is "streamed in segments".
    r.streamed = j["mode"].Text().starts_with("streamed");
    const JsonField run = j["run"];
    r.startedUtc = run["started_utc"].Text();
    r.stoppedUtc = run["stopped_utc"].Text();
    r.durationSeconds = run["duration_seconds"].Number();
    // A key that is not in the table of reasons becomes Unknown instead of failing the file.
    r.stopReason = StopReasonFromKey(run["stop_reason"].Text());
    const JsonField frames = j["frames"];
    r.framesRead = frames["read"].WholeNumber<uint64_t>();
    r.framesWritten = frames["written"].WholeNumber<uint64_t>();
    r.framesFailed = frames["failed"].WholeNumber<uint64_t>();
    r.failedFrames = NotesFrom(frames["failed_frames"], false);
    r.framesShort = frames["short"].WholeNumber<uint64_t>();
    r.shortFrames = NotesFrom(frames["short_frames"], true);
    r.framesOddByteCount = frames["odd_byte_count"].WholeNumber<uint64_t>();
    r.overruns = frames["overruns"].WholeNumber<uint64_t>();
    r.framesNotKept = frames["read_after_stop_not_kept"].WholeNumber<uint64_t>();
    // Optional when read, though Object writes it each time: without the key the record keeps its
    // default.
    if (frames.Has("failed_after_stop"))
        r.framesFailedAfterStop = frames["failed_after_stop"].WholeNumber<uint64_t>();
    // Here a null counts as absent too, since Object writes one when the record names no such
    // time.
    if (run.Has("board_stopped_delivering_utc") && !run["board_stopped_delivering_utc"].IsNull())
        r.stalledSinceUtc = run["board_stopped_delivering_utc"].Text();
    const JsonField file = j["file"];
    r.samplesInFile = file["samples"].WholeNumber<uint64_t>();
    r.bytesInFile = file["bytes"].WholeNumber<uint64_t>();
    // A run's index has none: each of its segments has its own.
    if (!file["checksum"].IsNull()) {
        r.checksumAlgorithm = file["checksum"]["algorithm"].Text();
        r.checksum = file["checksum"]["value"].Text();
    }
    r.averageSamplesPerSecond = j["average_samples_per_second"].Number();
    if (j.HasValue("segment")) r.segment = SegmentFrom(j["segment"]);
    if (j.HasValue("trigger")) r.trigger = TriggerFrom(j["trigger"]);
    // Comes last because it compares fields that must all be read by then: counts with their
    // lists, samples with bytes.
    CheckAgrees(j, r);
    return r;
}

// Putting the expected kind in front tells the user that this is the wrong file, where the field's
// own message would suggest a damaged one.
std::string SidecarJson::FormatName(const JsonField& j, const char* what) {
    try {
        return j["format"]["name"].Text();
    } catch (const JsonField::Unfit& unfit) {
        throw JsonField::Unfit(std::string("it is not a ") + what + ": " + unfit.what());
    }
}

// An empty problem is the sign that value holds the parsed file; missing is set only along with a
// problem. A parse error is caught here and put into words, so a caller tests one string for both
// kinds of failure.
SidecarJson::Loaded SidecarJson::Load(const std::string& path, const std::string& what) {
    Loaded loaded;
    std::string text;
    if (const uint32_t error = platform::InputFile::ReadAll(path, text)) {
        loaded.missing = platform::InputFile::IsNotFound(error);
        loaded.problem = loaded.missing ? "there is no " + what + " " + path
                                        : "the " + what + " " + path +
                                              " cannot be read: " + platform::ErrorText(error);
        return loaded;
    }
    try {
        loaded.value = json::parse(text);
    } catch (const std::exception& error) {
        loaded.problem = Unreadable(path, what, error);
    }
    return loaded;
}

std::string SidecarJson::Unreadable(const std::string& path, const std::string& what,
                                    const std::exception& error) {
    // Without the code in brackets that the JSON library puts first
    // ("[json.exception.parse_error.101] parse error at line 1, ..."), which tells a user nothing.
    const std::string words = error.what();
    // Only a message that opens with a bracket is cut, after its first "] ". Others, such as "it
    // is not a digirec sidecar", pass through whole.
    const size_t close = words.find("] ");
    return "the " + what + " " + path + " cannot be read: " +
           (words.starts_with('[') && close != std::string::npos ? words.substr(close + 2) : words);
}

std::string SidecarJson::LaterVersion(const std::string& path, const std::string& what, int version,
                                      int readable) {
    return "the " + what + " " + path + " is of format version " + std::to_string(version) +
           ", newer than this digirec reads (" + std::to_string(readable) + ")";
}
