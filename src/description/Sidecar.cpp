#include "description/Sidecar.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "description/GroupedDigits.h"
#include "platform/AtomicFile.h"
#include "platform/ErrorText.h"
#include "platform/InputFile.h"

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

constexpr const char* kFormatName = "digirec capture sidecar";

//! The samples a frame may hold. Each failed frame listed is that many samples of gap, which
//! an export fills in: 0 would drop every gap, and a count in the billions would fill gigabytes
//! per frame. digirec's frames hold 8,192; the bound leaves room for boards that read more.
constexpr uint32_t kMostSamplesPerFrame = uint32_t{1} << 20;

std::string HexId(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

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

ordered_json ClockJson(const RunRecord& r) {
    ordered_json clock;
    clock["source"] = r.sampleClockHz > 0.0 ? "internal" : "external";
    clock["hz"] = r.sampleClockHz > 0.0 ? ordered_json(r.sampleClockHz) : ordered_json(nullptr);
    return clock;
}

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

//! Why a sidecar that is JSON cannot be read, in words.
struct Unfit : std::runtime_error {
    using std::runtime_error::runtime_error;
};

//! A value of the sidecar with where it stands in it ("frames.failed_frames[2].code"), so that
//! one missing or of the wrong kind is named as a person finds it in the file, rather than in
//! the JSON library's words.
class Field {
public:
    explicit Field(const json& value, std::string path = "")
        : value_(value), path_(std::move(path)) {}

    //! As a message names it: its path, quoted; "it" for the whole sidecar.
    std::string Name() const { return path_.empty() ? "it" : '"' + path_ + '"'; }

    //! The object's member key.
    Field operator[](const char* key) const {
        if (!value_.is_object()) throw Unfit(Name() + " is not an object");
        const std::string path = path_.empty() ? key : path_ + "." + key;
        const auto member = value_.find(key);
        if (member == value_.end()) throw Unfit("it has no \"" + path + "\"");
        return Field(*member, path);
    }

    //! The list's entries, each named by its index.
    std::vector<Field> Entries() const {
        if (!value_.is_array()) throw Unfit(Name() + " is not a list");
        std::vector<Field> entries;
        for (size_t k = 0; k < value_.size(); ++k)
            entries.emplace_back(value_[k], path_ + "[" + std::to_string(k) + "]");
        return entries;
    }

    bool IsNull() const { return value_.is_null(); }
    //! Whether the object has key: for members that sidecars of earlier versions lack.
    bool Has(const char* key) const { return value_.is_object() && value_.contains(key); }

    //! The value as the file has it, for a message: "big-endian" with its quotes, 8, -5.
    std::string Written() const { return value_.dump(); }

    std::string Text() const {
        if (!value_.is_string()) throw Unfit(Name() + " is not text");
        return value_.get<std::string>();
    }

    double Number() const {
        if (!value_.is_number()) throw Unfit(Name() + " is not a number");
        return value_.get<double>();
    }

    //! A whole number that Whole holds: the library would wrap -1 round into a huge count, or
    //! cut 2.5 down to 2, without a word.
    template <typename Whole>
    Whole WholeNumber() const {
        bool fits = false;
        if (value_.is_number_unsigned()) {
            fits = std::in_range<Whole>(value_.get<uint64_t>());
        } else if (value_.is_number_integer()) {
            fits = std::in_range<Whole>(value_.get<int64_t>());
        } else if (!value_.is_number()) {
            throw Unfit(Name() + " is not a number");
        }
        if (!fits) {
            throw Unfit(Name() + " is not a whole number from " +
                        std::to_string(std::numeric_limits<Whole>::min()) + " to " +
                        std::to_string(std::numeric_limits<Whole>::max()));
        }
        return value_.get<Whole>();
    }

private:
    const json& value_;
    std::string path_;
};

std::vector<FrameNote> NotesFrom(const Field& list, bool withSamples) {
    std::vector<FrameNote> notes;
    for (const Field& entry : list.Entries()) {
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
uint32_t ProductId(const Field& field) {
    const std::string text = field.Text();
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (text.starts_with("0x") || text.starts_with("0X")) begin += 2;
    uint32_t value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value, 16);
    if (error != std::errc() || stop != end) {
        throw Unfit(field.Name() + " is not a hexadecimal number like 0x0D10");
    }
    return value;
}

//! Checks by "format.name" that the JSON is a digirec sidecar at all before its fields are
//! read, so that some other JSON file is called that rather than a sidecar with fields missing.
void CheckIsSidecar(const Field& sidecar) {
    std::string name;
    try {
        name = sidecar["format"]["name"].Text();
    } catch (const Unfit& unfit) {
        throw Unfit(std::string("it is not a digirec sidecar: ") + unfit.what());
    }
    if (name != kFormatName) throw Unfit("it is not a digirec sidecar");
}

//! A value the format fixes: another would have a reader take the samples wrongly.
void ExpectFixed(const Field& field, const json& fixed, const char* what) {
    if (field.Written() != fixed.dump()) {
        throw Unfit(field.Name() + " is " + field.Written() + ": the format's samples are " + what);
    }
}

//! A count of frames beside the list of them, which holds the first RunRecord::NotesKept: a
//! shorter list holds them all. Otherwise gaps would be missed, or looked for in vain.
void ExpectCounted(const Field& count, uint64_t counted, const Field& list, size_t listed) {
    if (counted == listed || (counted > listed && listed == RunRecord::NotesKept)) return;
    throw Unfit(count.Name() + " is " + GroupedDigits(counted) + " where " + list.Name() +
                " lists " + GroupedDigits(listed) + " (a list of fewer than " +
                GroupedDigits(RunRecord::NotesKept) + " holds them all)");
}

//! What the format forbids of values that are each of the right kind.
void CheckAgrees(const Field& j, const RunRecord& r) {
    if (r.formatVersion < 1) {
        throw Unfit(j["format"]["version"].Name() + " is " + std::to_string(r.formatVersion) +
                    ": versions start at 1");
    }
    const Field samples = j["samples"];
    ExpectFixed(samples["bits_per_sample"], 16, "16 bits each");
    ExpectFixed(samples["byte_order"], "little-endian", "little-endian");
    ExpectFixed(samples["channels"], 16, "16 channels wide");
    if (r.samplesPerFrame < 1 || r.samplesPerFrame > kMostSamplesPerFrame) {
        const Field perFrame = samples["samples_per_frame"];
        throw Unfit(perFrame.Name() + " is " + perFrame.Written() + ": a frame holds 1 to " +
                    GroupedDigits(kMostSamplesPerFrame) + " samples");
    }
    const Field hz = j["sample_clock"]["hz"];
    if (!hz.IsNull() && !(r.sampleClockHz > 0 && std::isfinite(r.sampleClockHz))) {
        throw Unfit(hz.Name() + " is " + hz.Written() +
                    ": a clock runs at more than 0 Hz (null: an external clock)");
    }
    const Field frames = j["frames"];
    ExpectCounted(frames["failed"], r.framesFailed, frames["failed_frames"], r.failedFrames.size());
    ExpectCounted(frames["short"], r.framesShort, frames["short_frames"], r.shortFrames.size());
    const Field file = j["file"];
    if (r.samplesInFile != r.bytesInFile / 2) {
        throw Unfit(file["samples"].Name() + " is " + GroupedDigits(r.samplesInFile) + " where " +
                    file["bytes"].Name() + " holds " + GroupedDigits(r.bytesInFile / 2) +
                    " (two bytes a sample)");
    }
}

RunRecord RecordFrom(const Field& j) {
    RunRecord r;
    r.formatVersion = j["format"]["version"].WholeNumber<int>();
    r.digirecVersion = j["digirec_version"].Text();
    r.captureFile = j["capture_file"].Text();
    r.samplesPerFrame = j["samples"]["samples_per_frame"].WholeNumber<uint32_t>();
    const Field hz = j["sample_clock"]["hz"];
    r.sampleClockHz = hz.IsNull() ? 0.0 : hz.Number();
    const Field board = j["board"];
    r.boardIndex = board["index"].WholeNumber<int32_t>();
    r.boardName = board["name"].Text();
    r.productId = ProductId(board["product_id"]);
    const Field device = j["device_library"];
    r.simulated = device["kind"].Text() == "simulated board";
    if (r.simulated) {
        r.simulationSettings = device["settings"].Text();
    } else {
        r.deviceLibrary = device["path"].Text();
    }
    r.streamed = j["mode"].Text() == "streamed";
    const Field run = j["run"];
    r.startedUtc = run["started_utc"].Text();
    r.stoppedUtc = run["stopped_utc"].Text();
    r.durationSeconds = run["duration_seconds"].Number();
    r.stopReason = StopReasonFromKey(run["stop_reason"].Text());
    const Field frames = j["frames"];
    r.framesRead = frames["read"].WholeNumber<uint64_t>();
    r.framesWritten = frames["written"].WholeNumber<uint64_t>();
    r.framesFailed = frames["failed"].WholeNumber<uint64_t>();
    r.failedFrames = NotesFrom(frames["failed_frames"], false);
    r.framesShort = frames["short"].WholeNumber<uint64_t>();
    r.shortFrames = NotesFrom(frames["short_frames"], true);
    r.framesOddByteCount = frames["odd_byte_count"].WholeNumber<uint64_t>();
    r.overruns = frames["overruns"].WholeNumber<uint64_t>();
    r.framesNotKept = frames["read_after_stop_not_kept"].WholeNumber<uint64_t>();
    if (frames.Has("failed_after_stop"))
        r.framesFailedAfterStop = frames["failed_after_stop"].WholeNumber<uint64_t>();
    if (run.Has("board_stopped_delivering_utc") && !run["board_stopped_delivering_utc"].IsNull())
        r.stalledSinceUtc = run["board_stopped_delivering_utc"].Text();
    const Field file = j["file"];
    r.samplesInFile = file["samples"].WholeNumber<uint64_t>();
    r.bytesInFile = file["bytes"].WholeNumber<uint64_t>();
    r.checksumAlgorithm = file["checksum"]["algorithm"].Text();
    r.checksum = file["checksum"]["value"].Text();
    r.averageSamplesPerSecond = j["average_samples_per_second"].Number();
    CheckAgrees(j, r);
    return r;
}

//! An exception's words without the code in brackets that the JSON library puts first
//! ("[json.exception.parse_error.101] parse error at line 1, ..."), which tells a user nothing.
std::string WithoutLibraryCode(const std::string& what) {
    const size_t close = what.find("] ");
    return what.starts_with('[') && close != std::string::npos ? what.substr(close + 2) : what;
}

}  // namespace

std::string Sidecar::PathFor(const std::string& captureFile) {
    return captureFile + ".json";
}

std::string Sidecar::ToJson(const RunRecord& r) {
    ordered_json j;
    j["format"] = {{"name", kFormatName}, {"version", RunRecord::FormatVersion}};
    j["digirec_version"] = r.digirecVersion;
    j["capture_file"] = r.captureFile;
    j["samples"] = SamplesJson(r);
    j["sample_clock"] = ClockJson(r);
    j["board"] = {
        {"index", r.boardIndex}, {"name", r.boardName}, {"product_id", HexId(r.productId)}};
    j["device_library"] = DeviceJson(r);
    j["mode"] = r.streamed ? "streamed" : "in-memory";
    ordered_json run;
    run["started_utc"] = r.startedUtc;
    run["stopped_utc"] = r.stoppedUtc;
    run["duration_seconds"] = r.durationSeconds;
    run["stop_reason"] = StopReasonKey(r.stopReason);
    run["stop_reason_text"] = StopReasonText(r.stopReason);
    if (r.sampleLimit) run["sample_limit"] = *r.sampleLimit;
    if (r.timeLimitSeconds) run["time_limit_seconds"] = *r.timeLimitSeconds;
    // A frame read that never returned: the board stopped delivering when it began.
    run["board_stopped_delivering_utc"] =
        r.stalledSinceUtc.empty() ? ordered_json(nullptr) : ordered_json(r.stalledSinceUtc);
    j["run"] = std::move(run);
    j["frames"] = FramesJson(r);
    ordered_json file;
    file["samples"] = r.samplesInFile;
    file["bytes"] = r.bytesInFile;
    if (r.lastFrameCutTo > 0) file["last_frame_cut_to_samples"] = r.lastFrameCutTo;
    file["checksum"] = {{"algorithm", r.checksumAlgorithm}, {"value", r.checksum}};
    j["file"] = std::move(file);
    j["average_samples_per_second"] = r.averageSamplesPerSecond;
    // Names from the run (a board's, a path) may hold any bytes; an invalid UTF-8 sequence is
    // replaced rather than refusing the whole sidecar.
    return j.dump(2, ' ', false, json::error_handler_t::replace) + '\n';
}

std::string Sidecar::Write(const std::string& path, const RunRecord& record, bool durable) {
    const uint32_t error = platform::AtomicFile::Replace(path, ToJson(record), durable);
    return error == 0 ? std::string() : platform::ErrorText(error);
}

std::string Sidecar::Mismatch(const RunRecord& record, const std::string& captureFile,
                              uint64_t bytes) {
    if (record.bytesInFile == bytes) return {};
    return "it describes a capture of " + GroupedDigits(record.bytesInFile) + " bytes, and " +
           captureFile + " has " + GroupedDigits(bytes) +
           " (it is an earlier capture's, or the file was changed since)";
}

Sidecar::ReadResult Sidecar::Read(const std::string& path) {
    using Status = ReadResult::Status;
    ReadResult result;
    std::string text;
    if (const uint32_t error = platform::InputFile::ReadAll(path, text)) {
        const bool missing = platform::InputFile::IsNotFound(error);
        result.status = missing ? Status::Missing : Status::Unreadable;
        result.problem =
            missing ? "there is no sidecar " + path
                    : "the sidecar " + path + " cannot be read: " + platform::ErrorText(error);
        return result;
    }
    try {
        const json parsed = json::parse(text);
        const Field sidecar(parsed);
        CheckIsSidecar(sidecar);
        const int version = sidecar["format"]["version"].WholeNumber<int>();
        if (version > RunRecord::FormatVersion) {
            result.status = Status::LaterVersion;
            result.problem = "the sidecar " + path + " is of format version " +
                             std::to_string(version) + ", newer than this digirec reads (" +
                             std::to_string(RunRecord::FormatVersion) + ")";
            return result;
        }
        result.record = RecordFrom(sidecar);
        result.status = Status::Read;
    } catch (const std::exception& error) {
        result.status = Status::Unreadable;
        result.problem =
            "the sidecar " + path + " cannot be read: " + WithoutLibraryCode(error.what());
    }
    return result;
}
