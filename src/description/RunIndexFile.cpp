/*
 * Writes a segmented run's index as JSON and reads it back, and derives the paths of the index and
 * its segments. ToJson adds the split, retention and segment list to the JSON that SidecarJson
 * makes of the run; Read loads the text, settles by format name and version whether it is an index
 * it can take, then has IndexFrom build the whole RunIndex. The parsing steps report trouble by
 * throwing, and Read turns that into a status and a message. A key changed in the writing half
 * must change in the reading half too.
 */
#include "description/RunIndexFile.h"

#include <array>
#include <cstdio>
#include <exception>
#include <utility>

#include "description/GroupedDigits.h"
#include "description/JsonField.h"
#include "description/SidecarJson.h"
#include "platform/AtomicFile.h"
#include "platform/ErrorText.h"

using nlohmann::ordered_json;

namespace {

constexpr const char* kFormatName = "digirec run index";
constexpr const char* kSidecarFormatName = "digirec capture sidecar";

// One table serves both directions, so a state is written and read with the same word.
struct StateName {
    SegmentEntry::State state;
    const char* key;
};
constexpr std::array<StateName, 3> kStates{{
    {SegmentEntry::State::Open, "open"},
    {SegmentEntry::State::Closed, "closed"},
    {SegmentEntry::State::LetGo, "let-go"},
}};

const char* StateKey(SegmentEntry::State state) {
    for (const StateName& name : kStates) {
        if (name.state == state) return name.key;
    }
    return kStates[0].key;
}

// Matches the text exactly, so "Open" or an unknown word throws; a value that is not text already
// throws in Text().
SegmentEntry::State StateFrom(const JsonField& field) {
    const std::string key = field.Text();
    for (const StateName& name : kStates) {
        if (key == name.key) return name.state;
    }
    throw JsonField::Unfit(field.Name() + " is " + field.Written() +
                           ": a segment is \"open\", \"closed\" or \"let-go\"");
}

ordered_json EntryJson(const SegmentEntry& s) {
    ordered_json entry;
    entry["index"] = s.index;
    entry["file"] = s.file;
    entry["state"] = StateKey(s.state);
    entry["first_sample"] = s.firstSample;
    entry["samples"] = s.samples;
    entry["bytes"] = s.bytes;
    entry["frames_failed"] = s.framesFailed;
    entry["started_utc"] = s.startedUtc;
    // These three may be null in the file; EntryFrom reads null back as empty text through
    // TextOrEmpty.
    entry["closed_utc"] = SidecarJson::OrNull(s.closedUtc);
    entry["let_go_utc"] = SidecarJson::OrNull(s.letGoUtc);
    entry["checksum"] = SidecarJson::OrNull(s.checksum);
    if (s.event) {
        entry["event"] = {{"trigger_sample", s.event->triggerSample},
                          {"stream_first_sample", s.event->streamFirstSample},
                          {"samples_not_kept_before", s.event->samplesNotKeptBefore}};
    }
    return entry;
}

SegmentEntry EntryFrom(const JsonField& j) {
    SegmentEntry s;
    s.index = j["index"].WholeNumber<uint32_t>();
    s.file = j["file"].Text();
    s.state = StateFrom(j["state"]);
    s.firstSample = j["first_sample"].WholeNumber<uint64_t>();
    s.samples = j["samples"].WholeNumber<uint64_t>();
    s.bytes = j["bytes"].WholeNumber<uint64_t>();
    s.framesFailed = j["frames_failed"].WholeNumber<uint64_t>();
    s.startedUtc = j["started_utc"].Text();
    s.closedUtc = j["closed_utc"].TextOrEmpty();
    s.letGoUtc = j["let_go_utc"].TextOrEmpty();
    s.checksum = j["checksum"].TextOrEmpty();
    // Absent and null both mean no event; once there is one, all three of its figures are
    // required.
    if (j.HasValue("event")) {
        const JsonField event = j["event"];
        s.event = TriggeredEvent{event["trigger_sample"].WholeNumber<uint64_t>(),
                                 event["stream_first_sample"].WholeNumber<uint64_t>(),
                                 event["samples_not_kept_before"].WholeNumber<uint64_t>()};
    }
    return s;
}

//! What the format forbids of a list of segments each of the right kind: a reader lays them
//! end to end by these figures, so one out of step would put samples at the wrong place.
void CheckSegments(const JsonField& list, const std::vector<SegmentEntry>& segments) {
    const std::vector<JsonField> entries = list.Entries();
    // The sum of samples in the segments passed so far, so the first must start at 0. Segments of
    // 1,000 and 500 samples put the third at 1,500; ones let go still count, which keeps later
    // ones in place.
    uint64_t next = 0;
    for (size_t k = 0; k < segments.size(); ++k) {
        const SegmentEntry& s = segments[k];
        const JsonField& entry = entries[k];
        // Indexes run from 1 without gaps or repeats, so entry 0 must be segment 1.
        if (s.index != k + 1) {
            throw JsonField::Unfit(entry["index"].Name() + " is " + std::to_string(s.index) +
                                   " where the list's order makes it " + std::to_string(k + 1));
        }
        if (s.firstSample != next) {
            throw JsonField::Unfit(entry["first_sample"].Name() + " is " +
                                   GroupedDigits(s.firstSample) +
                                   " where the segments before it hold " + GroupedDigits(next));
        }
        if (s.bytes != s.samples * 2) {
            throw JsonField::Unfit(entry["samples"].Name() + " is " + GroupedDigits(s.samples) +
                                   " where " + entry["bytes"].Name() + " holds " +
                                   GroupedDigits(s.bytes / 2) + " (two bytes a sample)");
        }
        // An open segment's count may still grow, which would shift anything listed after it.
        if (s.state == SegmentEntry::State::Open && k + 1 != segments.size()) {
            throw JsonField::Unfit(entry["state"].Name() +
                                   " is \"open\": only the last segment can be");
        }
        next += s.samples;
    }
}

RunIndex IndexFrom(const JsonField& j) {
    RunIndex index;
    index.run = SidecarJson::RecordFrom(j);
    const JsonField split = j["split"];
    // Both members must be present, null when unset: operator[] throws for an absent key.
    if (!split["bytes"].IsNull()) index.splitBytes = split["bytes"].WholeNumber<uint64_t>();
    if (!split["seconds"].IsNull()) index.splitSeconds = split["seconds"].Number();
    // ToJson writes this member only for a run of events, so its absence means false.
    index.perEvent = split.Has("per_event") && split["per_event"].Flag();
    const JsonField retention = j["retention"];
    if (!retention["keep"].IsNull()) index.keep = retention["keep"].WholeNumber<uint32_t>();
    index.keepFreeBytes = retention["keep_free_bytes"].WholeNumber<uint64_t>();
    index.ended = j["ended"].Flag();
    index.repairedUtc = j["repaired_utc"].TextOrEmpty();
    for (const JsonField& entry : j["segments"].Entries())
        index.segments.push_back(EntryFrom(entry));
    // Runs after every entry has parsed, since the sums need the full list and entries pair with
    // segments by position.
    CheckSegments(j["segments"], index.segments);
    return index;
}

}  // namespace

std::string RunIndexFile::PathFor(const std::string& capturePath) {
    return capturePath + ".json";
}

std::string RunIndexFile::SegmentPath(const std::string& capturePath, uint32_t index,
                                      bool compressed) {
    // A compressed segment is the raw one's name with .zst after it, as zstd names its files.
    if (compressed) return SegmentPath(capturePath, index) + ".zst";
    // Room for the dot, the ten digits of the largest uint32_t and the closing null; %06u pads 1
    // to "000001" but lets longer numbers grow.
    char number[16];
    std::snprintf(number, sizeof number, ".%06u", static_cast<unsigned>(index));
    // The extension is the last dot's in the file name, not in a folder's ("run.d/cap"), and
    // a leading dot (".cap") starts a name rather than an extension.
    const size_t nameStart = capturePath.find_last_of("/\\") + 1;  // npos + 1 == 0
    const size_t dot = capturePath.rfind('.');
    // With "cap.bin" the dot is at 3 and the name starts at 0, so the number goes between;
    // "run.d/cap" has its dot at 3 but its name at 6, so the number goes last.
    if (dot == std::string::npos || dot <= nameStart) return capturePath + number;
    return capturePath.substr(0, dot) + number + capturePath.substr(dot);
}

std::string RunIndexFile::ToJson(const RunIndex& index) {
    // ordered_json keeps members in the order they are first set, so the statements below also fix
    // the layout of the file.
    ordered_json j = SidecarJson::Object(
        index.run, kFormatName,
        index.perEvent ? RunIndex::FormatVersion : RunIndex::SplitFormatVersion);
    j["mode"] = "streamed in segments";
    // Each segment has its own checksum; the run as a whole has none.
    j["file"]["checksum"] = nullptr;
    // An unset limit is written as null rather than left out, because IndexFrom requires the
    // member.
    j["split"] = {{"bytes", index.splitBytes ? ordered_json(*index.splitBytes) : nullptr},
                  {"seconds", index.splitSeconds ? ordered_json(*index.splitSeconds) : nullptr}};
    if (index.perEvent) j["split"]["per_event"] = true;
    j["retention"] = {{"keep", index.keep ? ordered_json(*index.keep) : nullptr},
                      {"keep_free_bytes", index.keepFreeBytes}};
    j["ended"] = index.ended;
    j["repaired_utc"] = SidecarJson::OrNull(index.repairedUtc);
    ordered_json segments = ordered_json::array();
    for (const SegmentEntry& segment : index.segments) segments.push_back(EntryJson(segment));
    j["segments"] = std::move(segments);
    return SidecarJson::Text(j);
}

std::string RunIndexFile::Write(const std::string& path, const RunIndex& index, bool durable) {
    const uint32_t error = platform::AtomicFile::Replace(path, ToJson(index), durable);
    return error == 0 ? std::string() : platform::ErrorText(error);
}

RunIndexFile::ReadResult RunIndexFile::Read(const std::string& path) {
    using Status = ReadResult::Status;
    ReadResult result;
    const SidecarJson::Loaded loaded = SidecarJson::Load(path, "run index");
    if (!loaded.problem.empty()) {
        result.status = loaded.missing ? Status::Missing : Status::Unreadable;
        result.problem = loaded.problem;
        return result;
    }
    try {
        const JsonField file(loaded.value);
        const std::string name = SidecarJson::FormatName(file, "digirec run index");
        // Tested before the general mismatch because a capture's sidecar is a valid file of
        // another kind, which the caller can tell apart by NotAnIndex.
        if (name == kSidecarFormatName) {
            result.status = Status::NotAnIndex;
            result.problem = path + " is a capture's sidecar, not a run's index";
            return result;
        }
        if (name != kFormatName) throw JsonField::Unfit("it is not a digirec run index");
        // The version is settled before the fields are parsed, so a later format is reported as
        // such and not as a broken file. Versions 1 and 2 both go on to IndexFrom.
        const int version = file["format"]["version"].WholeNumber<int>();
        if (version > RunIndex::FormatVersion) {
            result.status = Status::LaterVersion;
            result.problem =
                SidecarJson::LaterVersion(path, "run index", version, RunIndex::FormatVersion);
            return result;
        }
        // IndexFrom either returns a complete, checked index or throws, and then result.index
        // keeps its defaults.
        result.index = IndexFrom(file);
        result.status = Status::Read;
    } catch (const std::exception& error) {
        result.status = Status::Unreadable;
        result.problem = SidecarJson::Unreadable(path, "run index", error);
    }
    return result;
}
