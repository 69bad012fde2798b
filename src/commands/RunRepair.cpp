#include "commands/RunRepair.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "description/GroupedDigits.h"
#include "description/RunIndexFile.h"
#include "description/SeekableZstdSalvage.h"
#include "description/Sidecar.h"
#include "description/Xxh3Checksum.h"
#include "export/CaptureSet.h"
#include "platform/ErrorText.h"
#include "platform/InputFile.h"
#include "platform/UtcTime.h"
#include "platform/Utf8Path.h"

namespace {

using Result = RunRepair::Result;
using State = SegmentEntry::State;

constexpr size_t kRepairBlockBytes = size_t{1} << 20;

//! What a file holds: its whole samples and their checksum, and whether half a sample follows;
//! a compressed file's own figures once mended, and what was cut of it, in words.
struct Contents {
    uint64_t samples = 0;
    bool halfSample = false;
    std::string checksum;
    std::optional<RunRecord::CompressedFile> compressed;
    std::vector<std::string> said;
};

//! Reads the file at path through. Empty, or why it cannot be read.
std::string ReadThrough(const std::string& path, Contents& contents) {
    platform::InputFile file;
    if (const uint32_t error = file.Open(path))
        return path + ": cannot be opened: " + platform::ErrorText(error);
    contents.samples = file.Size() / 2;
    contents.halfSample = file.Size() % 2 != 0;
    const auto block = std::make_unique<char[]>(kRepairBlockBytes);
    Xxh3Checksum checksum;
    for (uint64_t left = 2 * contents.samples; left > 0;) {
        size_t got = 0;
        const auto ask = static_cast<size_t>(std::min<uint64_t>(left, kRepairBlockBytes));
        if (const uint32_t error = file.Read(block.get(), ask, got))
            return path + ": cannot be read: " + platform::ErrorText(error);
        if (got == 0) return path + ": ended early (was it cut short while reading?)";
        checksum.Update(block.get(), got);
        left -= got;
    }
    contents.checksum = checksum.Hex();
    return {};
}

//! Cuts the half sample at the file's end: the first half of a sample whose second half never
//! reached the disk. Empty, or why it could not be cut.
std::string CutHalfSample(const std::string& path, uint64_t samples) {
    std::error_code error;
    std::filesystem::resize_file(platform::Utf8Path(path), 2 * samples, error);
    return error ? path + ": its last byte (half a sample) cannot be cut: " + error.message()
                 : std::string();
}

//! Keeps the whole zstd frames of a compressed segment left open (each checked against its
//! content checksum), cuts what follows them and writes their seek table. Empty, or why not.
std::string MendCompressed(const std::string& path, Contents& contents) {
    SeekableZstdSalvage salvage;
    if (std::string problem = salvage.Scan(path); !problem.empty()) return problem;
    if (salvage.ContentBytes() % 2 != 0) {
        // Every frame the writer makes holds whole samples.
        return path + ": its whole frames hold " + GroupedDigits(salvage.ContentBytes()) +
               " bytes of samples, half a sample at their end: not a file digirec wrote";
    }
    if (std::string problem = salvage.Mend(); !problem.empty()) return problem;
    contents.samples = salvage.ContentBytes() / 2;
    contents.checksum = salvage.ContentChecksum();
    contents.compressed = RunRecord::CompressedFile{salvage.FileBytes(), salvage.FileChecksum()};
    const size_t frames = salvage.Frames().size();
    std::string kept = "kept its " + GroupedDigits(frames) +
                       (frames == 1 ? " whole zstd frame" : " whole zstd frames") +
                       " (each checked against its content checksum), " +
                       GroupedDigits(contents.samples) + " samples";
    if (salvage.Complete()) {
        contents.said.push_back(kept + "; it ended in their seek table already");
        return {};
    }
    kept += ", and wrote their seek table after them";
    if (salvage.Cut().empty()) {
        contents.said.push_back(kept + "; nothing followed them");
        return {};
    }
    std::string cut = kept + "; cut what followed: " + salvage.Cut();
    if (salvage.CutContentBytes() > 0) {
        cut += ", which would have held " + GroupedDigits(salvage.CutContentBytes() / 2) +
               " samples (a frame is kept whole or not at all: only its checksum proves its "
               "samples)";
    }
    contents.said.push_back(cut);
    return {};
}

//! Frames begun after the last sync, whole or in part, for a record that counts frames.
uint64_t FramesIn(uint64_t samples, uint32_t samplesPerFrame) {
    return samplesPerFrame == 0 ? 0 : (samples + samplesPerFrame - 1) / samplesPerFrame;
}

//! Brings the open segment's sidecar to what its file holds, and its entry in the index.
bool CloseOpenSegment(const CaptureSet& set, SegmentEntry& entry, const std::string& now,
                      Result& result) {
    const std::string path = set.SegmentPath(entry);
    const std::string sidecarPath = Sidecar::PathFor(path);
    Sidecar::ReadResult sidecar = Sidecar::Read(sidecarPath);
    if (sidecar.status != Sidecar::ReadResult::Status::Read) {
        result.lines.push_back(entry.Label() + ": cannot be put right: " + sidecar.problem);
        return false;
    }
    // A compressed segment gets its seek table at its close: one left open has none.
    Contents contents;
    const bool compressed = path.ends_with(".zst");
    if (std::string problem =
            compressed ? MendCompressed(path, contents) : ReadThrough(path, contents);
        !problem.empty()) {
        result.lines.push_back(entry.Label() + ": cannot be put right: " + problem);
        return false;
    }
    if (contents.halfSample) {
        if (std::string problem = CutHalfSample(path, contents.samples); !problem.empty()) {
            result.lines.push_back(entry.Label() + ": cannot be put right: " + problem);
            return false;
        }
    }
    RunRecord& record = sidecar.record;
    const uint64_t samples = contents.samples;
    if (samples < record.samplesInFile) {
        // A compressed segment's sidecar counts, at each sync, samples still being gathered
        // into a frame; a raw one's, only what is on the disk.
        contents.said.push_back("its sidecar counted " + GroupedDigits(record.samplesInFile) +
                                " samples at the last sync; the file holds " +
                                GroupedDigits(samples) +
                                " of them: " + GroupedDigits(record.samplesInFile - samples) +
                                " never reached the disk whole");
    }
    if (samples > record.samplesInFile) {
        const uint64_t frames = FramesIn(samples - record.samplesInFile, record.samplesPerFrame);
        record.framesWritten += frames;
        record.framesRead += frames;
    } else {
        // Frames of which no sample is held any more are not in the file.
        const uint64_t frames = FramesIn(samples, record.samplesPerFrame);
        record.framesWritten = std::min(record.framesWritten, frames);
        record.framesRead = std::min(record.framesRead, frames);
    }
    record.samplesInFile = samples;
    record.bytesInFile = 2 * samples;
    record.checksumAlgorithm = Xxh3Checksum::AlgorithmName;
    record.checksum = contents.checksum;
    record.compressed = contents.compressed;
    record.stopReason = StopReason::Interrupted;
    if (record.segment) {
        // The run's last segment now: one it may have named as next was never listed.
        record.segment->open = false;
        record.segment->next.clear();
    }
    if (std::string problem = Sidecar::Write(sidecarPath, record, true); !problem.empty()) {
        result.lines.push_back(sidecarPath + ": cannot be written: " + problem);
        return false;
    }
    entry.state = State::Closed;
    entry.samples = samples;
    entry.bytes = 2 * samples;
    entry.checksum = contents.checksum;
    entry.closedUtc = now;
    result.lines.push_back(entry.Label() + ": was open; its sidecar now describes all it holds, " +
                           GroupedDigits(samples) + " samples (" + GroupedDigits(2 * samples) +
                           " bytes), XXH3-64 " + contents.checksum);
    for (const std::string& said : contents.said)
        result.lines.push_back(entry.Label() + ": " + said);
    if (contents.halfSample) {
        result.lines.push_back(entry.Label() +
                               ": its last byte was half a sample (its other half never reached "
                               "the disk): cut, so that the file holds whole samples");
    }
    return true;
}

}  // namespace

RunRepair::Result RunRepair::Run(const std::string& path) {
    Result result;
    CaptureSet set;
    if (std::string problem = set.Find(path); !problem.empty()) {
        result.failed = true;
        result.lines.push_back("cannot be put right: " + problem);
        return result;
    }
    if (!set.Segmented()) {
        result.lines.push_back("not a run in segments: nothing to put right");
        return result;
    }
    RunIndex index = set.Index();
    if (index.ended) {
        result.lines.push_back("the run ended: its index needs nothing put right");
        return result;
    }
    const std::string now = platform::UtcTimeText(std::chrono::system_clock::now());
    for (SegmentEntry& entry : index.segments) {
        if (entry.state == State::Open && !CloseOpenSegment(set, entry, now, result)) {
            result.failed = true;
            return result;
        }
    }
    uint64_t samples = 0;
    uint64_t bytes = 0;
    for (const SegmentEntry& entry : index.segments) {
        samples += entry.samples;
        bytes += entry.bytes;
    }
    index.run.samplesInFile = samples;
    index.run.bytesInFile = bytes;
    index.run.stopReason = StopReason::Interrupted;
    index.ended = true;
    index.repairedUtc = now;
    if (std::string problem = RunIndexFile::Write(set.CapturePath(), index, true);
        !problem.empty()) {
        result.failed = true;
        result.lines.push_back(set.CapturePath() + ": cannot be written: " + problem);
        return result;
    }
    result.lines.push_back("the run's index now lists every segment closed or let go, " +
                           GroupedDigits(samples) +
                           " samples in all, and the run as interrupted (it did not reach its "
                           "stop)");
    return result;
}
