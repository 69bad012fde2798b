/*
 * Settles whether a path means one capture file or a run in segments, and derives file names and
 * sample places from that. Find() tries the path as an index, then the index named after it, then
 * the index its sidecar names. TryIndex() sets path, flag and index together and the other methods
 * rely on them, so Find() must come first.
 */
#include "export/CaptureSet.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "description/RunIndexFile.h"
#include "description/Sidecar.h"
#include "platform/File.h"
#include "platform/Utf8Path.h"

namespace {

//! The file name in the folder of path ("runs/cap.000001.bin" for "runs/cap.bin.json").
std::string Beside(const std::string& path, const std::string& name) {
    return platform::Utf8Text(platform::Utf8Path(path).parent_path() / platform::Utf8Path(name));
}

}  // namespace

std::string CaptureSet::Find(const std::string& path) {
    path_ = path;
    segmented_ = false;
    note_.clear();
    std::string problem;
    // Only a name that ends as an index does is read as one: a capture file may be gigabytes.
    if (path.ends_with(".json") && TryIndex(path, problem)) return {};
    // An empty problem means only that no index was found here, so the search goes on. A filled
    // one ends it, or a damaged index would be passed over and the path read as a plain capture.
    if (!problem.empty()) return problem;
    const std::string indexPath = RunIndexFile::PathFor(path);
    if (!platform::File::Exists(path) && TryIndex(indexPath, problem)) return {};
    if (!problem.empty()) return problem;
    // A segment's sidecar leads to its run's index, by name in the same folder.
    const Sidecar::ReadResult sidecar = Sidecar::Read(Sidecar::PathFor(path));
    if (sidecar.status == Sidecar::ReadResult::Status::Read && sidecar.record.segment &&
        !sidecar.record.segment->runIndex.empty()) {
        const std::string runIndex = Beside(path, sidecar.record.segment->runIndex);
        const std::string file = platform::Utf8Text(platform::Utf8Path(path).filename());
        if (TryIndex(runIndex, problem)) {
            if (Lists(file)) return {};
            // The source of a run converted (digirec compress, decompress): its index now
            // names the new files.
            path_ = path;
            // TryIndex() has already switched this object to the run, so all it set is put back
            // before the segment is taken alone.
            segmented_ = false;
            index_ = {};
            note_ = "a segment that the index " + runIndex +
                    " no longer lists (its run was converted to other files): taken alone, as "
                    "a capture of its own";
            return {};
        }
        if (!problem.empty()) return problem;
        note_ = "a segment of a run whose index " + runIndex +
                " is missing: taken alone, as a capture of its own";
    }
    return {};
}

std::vector<std::string> CaptureSet::Files() const {
    if (!segmented_) return {path_, Sidecar::PathFor(path_)};
    std::vector<std::string> files = {path_};
    for (const SegmentEntry& entry : index_.segments) {
        files.push_back(SegmentPath(entry));
        files.push_back(Sidecar::PathFor(SegmentPath(entry)));
    }
    return files;
}

// True means the index was read and taken. False leaves the members as they were; problem then
// tells a bad index (filled) from none at all (untouched).
bool CaptureSet::TryIndex(const std::string& indexPath, std::string& problem) {
    using Status = RunIndexFile::ReadResult::Status;
    RunIndexFile::ReadResult read = RunIndexFile::Read(indexPath);
    switch (read.status) {
        case Status::Read:
            index_ = std::move(read.index);
            path_ = indexPath;
            segmented_ = true;
            return true;
        case Status::Unreadable:
        case Status::LaterVersion:
            problem = read.problem;
            return false;
        case Status::Missing:
        case Status::NotAnIndex:
            return false;
    }
    return false;
}

// Compares bare file names exactly, so the caller strips the folder first.
bool CaptureSet::Lists(const std::string& file) const {
    return std::any_of(index_.segments.begin(), index_.segments.end(),
                       [&file](const SegmentEntry& entry) { return entry.file == file; });
}

std::string CaptureSet::SegmentPath(const SegmentEntry& entry) const {
    return Beside(path_, entry.file);
}

uint64_t CaptureSet::NotKeptBefore(uint64_t runSample) const {
    uint64_t notKept = 0;
    for (const SegmentEntry& entry : index_.segments) {
        // Skipping segments that begin at or after runSample also keeps the unsigned subtraction
        // below from wrapping.
        if (entry.state != SegmentEntry::State::LetGo || entry.firstSample >= runSample) continue;
        // A segment let go with samples 1000 to 1499 counts 200 for run sample 1200, and its full
        // 500 for run sample 2000, whose place is then 1500.
        notKept += std::min(entry.samples, runSample - entry.firstSample);
    }
    return notKept;
}
