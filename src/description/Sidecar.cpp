/*
 * Names, writes and reads back the JSON file that sits beside a capture. Writing turns a RunRecord
 * into text through SidecarJson and hands it to AtomicFile. Reading goes from the loaded JSON
 * through the format's name and version to the full record, and a check that fails ends as a
 * status and a problem in words. Nothing is kept between calls.
 */
#include "description/Sidecar.h"

#include <exception>

#include "description/GroupedDigits.h"
#include "description/JsonField.h"
#include "description/SidecarJson.h"
#include "platform/AtomicFile.h"
#include "platform/ErrorText.h"

namespace {

constexpr const char* kFormatName = "digirec capture sidecar";

}  // namespace

std::string Sidecar::PathFor(const std::string& captureFile) {
    return captureFile + ".json";
}

std::string Sidecar::ToJson(const RunRecord& record) {
    return SidecarJson::Text(SidecarJson::Object(record, kFormatName, RunRecord::FormatVersion));
}

std::string Sidecar::Write(const std::string& path, const RunRecord& record, bool durable) {
    const uint32_t error = platform::AtomicFile::Replace(path, ToJson(record), durable);
    return error == 0 ? std::string() : platform::ErrorText(error);
}

std::string Sidecar::Mismatch(const RunRecord& record, const std::string& captureFile,
                              uint64_t bytes) {
    // Only the size is compared, so an empty answer means that the record may fit, not that it
    // does.
    if (record.bytesInFile == bytes) return {};
    return "it describes a capture of " + GroupedDigits(record.bytesInFile) + " bytes, and " +
           captureFile + " has " + GroupedDigits(bytes) +
           " (it is an earlier capture's, or the file was changed since)";
}

Sidecar::ReadResult Sidecar::Read(const std::string& path) {
    using Status = ReadResult::Status;
    ReadResult result;
    const SidecarJson::Loaded loaded = SidecarJson::Load(path, "sidecar");
    if (!loaded.problem.empty()) {
        result.status = loaded.missing ? Status::Missing : Status::Unreadable;
        result.problem = loaded.problem;
        return result;
    }
    try {
        const JsonField sidecar(loaded.value);
        // The name comes before the version, whose number has a meaning only within this format.
        if (SidecarJson::FormatName(sidecar, "digirec sidecar") != kFormatName) {
            throw JsonField::Unfit("it is not a digirec sidecar");
        }
        const int version = sidecar["format"]["version"].WholeNumber<int>();
        // Checked before RecordFrom, so that a later format is reported as such and not as a file
        // with wrong fields.
        if (version > RunRecord::FormatVersion) {
            result.status = Status::LaterVersion;
            result.problem =
                SidecarJson::LaterVersion(path, "sidecar", version, RunRecord::FormatVersion);
            return result;
        }
        result.record = SidecarJson::RecordFrom(sidecar);
        result.status = Status::Read;
    } catch (const std::exception& error) {
        result.status = Status::Unreadable;
        result.problem = SidecarJson::Unreadable(path, "sidecar", error);
    }
    return result;
}
