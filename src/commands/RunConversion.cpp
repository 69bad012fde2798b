/*
 * Converts the segments of an ended run between raw and compressed form, then points the run's
 * index at the results. Plan turns the index into a list of jobs and the names all segments will
 * have, and refuses before anything is written; Convert then copies one segment at a time, gives
 * it a sidecar and hands it its final name. Each path about to be written is first noted in a list
 * whose destructor deletes the files, and only a successful write of the index calls that off. The
 * outcome gathers notes and the one problem that ended the work.
 */
#include "commands/RunConversion.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "commands/ConvertedFile.h"
#include "description/GroupedDigits.h"
#include "description/RunIndexFile.h"
#include "description/SeekableZstdReader.h"
#include "description/Sidecar.h"
#include "description/SummaryFile.h"
#include "platform/ErrorText.h"
#include "platform/File.h"
#include "platform/InputFile.h"
#include "platform/Utf8Path.h"

namespace {

using Outcome = RunConversion::Outcome;
using State = SegmentEntry::State;

// Also sets how often a stop request is noticed while copying, since Copy looks at the flag once a
// block.
constexpr size_t kCopiedBlockBytes = size_t{1} << 20;

bool IsCompressed(const std::string& name) {
    return name.ends_with(ConvertedFile::CompressedSuffix);
}

// The error is dropped because a path may be listed before its file exists: Made is told of a path
// ahead of the write that would create it.
void Remove(const std::string& path) {
    std::error_code ignored;
    (void)std::filesystem::remove(platform::Utf8Path(path), ignored);
}

//! A segment's bytes of samples, raw or compressed, read in order.
class SegmentSource {
public:
    // Bytes() afterwards gives the size of the samples in both forms: for a compressed file its
    // content unpacked, not the file's length, so Copy can compare either with the index.
    std::string Open(const std::string& path) {
        path_ = path;
        if (IsCompressed(path)) {
            if (std::string problem = zstd_.Open(path); !problem.empty()) return problem;
            bytes_ = zstd_.ContentBytes();
            return {};
        }
        if (const uint32_t error = file_.Open(path))
            return path + ": cannot be opened: " + platform::ErrorText(error);
        bytes_ = file_.Size();
        return {};
    }
    uint64_t Bytes() const { return bytes_; }
    //! Reads the next bytes into to (at most its size, within limit). Empty, or why not.
    std::string Read(std::vector<uint8_t>& to, uint64_t limit) {
        // limit must not lie below at_, or the unsigned difference wraps; Copy keeps to that by
        // stopping once it has read limit bytes. With blocks of 1 MiB and a limit of 2.5 MiB the
        // reads take 1, 1 and 0.5 MiB.
        const auto take = static_cast<size_t>(std::min<uint64_t>(to.size(), limit - at_));
        if (zstd_.IsOpen()) {
            if (std::string problem = zstd_.Read(at_, to.data(), take); !problem.empty())
                return problem;
        } else {
            size_t got = 0;
            if (const uint32_t error = file_.Read(to.data(), take, got))
                return path_ + ": cannot be read: " + platform::ErrorText(error);
            // The size was taken at Open, so a short read means the file shrank since; going on
            // would shift all that follows.
            if (got != take) return path_ + ": ended early (was it cut short while reading?)";
        }
        at_ += take;
        // Shrinks the caller's block to what was read, so its size is the count to write; the
        // caller must enlarge it again before the next read.
        to.resize(take);
        return {};
    }

private:
    std::string path_;
    platform::InputFile file_;
    SeekableZstdReader zstd_;
    uint64_t bytes_ = 0;
    uint64_t at_ = 0;
};

//! One segment to convert: where it is, where it goes, and its sidecar.
struct Job {
    // Points into the conversion's own index, so that list of segments must not grow or be
    // reordered while jobs exist.
    SegmentEntry* entry = nullptr;
    std::string source;
    std::string target;
    RunRecord record;
};

//! The files a conversion made, removed unless it went through.
class Made {
public:
    ~Made() {
        if (done_) return;
        for (const std::string& path : files_) Remove(path);
    }
    void Add(const std::string& path) { files_.push_back(path); }
    void Done() { done_ = true; }

private:
    std::vector<std::string> files_;
    bool done_ = false;
};

class Conversion {
public:
    // Takes a copy of the index: the renaming at the end alters this copy, not the one the set
    // holds.
    Conversion(const CaptureSet& set, bool compress, const std::atomic<bool>& stop)
        : set_(set), compress_(compress), stop_(stop), index_(set.Index()) {}

    Outcome Run() {
        if (!Plan()) return outcome_;
        for (Job& job : jobs_) {
            if (!Convert(job)) return outcome_;
        }
        // Waits until every job has gone through, so an index is not written with names of files
        // still to be made.
        RenameEntries();
        if (std::string problem = RunIndexFile::Write(set_.CapturePath(), index_, true);
            !problem.empty()) {
            return Stop(set_.CapturePath() + ": cannot be written: " + problem +
                        "; it still names the source segments, and what was made is removed");
        }
        // From here the index on disk names the new files, so they must stay. Called any earlier,
        // a failed index write would leave them behind.
        made_.Done();
        Summarize();
        return outcome_;
    }

private:
    // Plan and Convert ignore the returned copy and return false instead; Run then returns the
    // stored outcome.
    Outcome Stop(std::string problem, bool usage = false) {
        outcome_.problem = std::move(problem);
        outcome_.usage = usage;
        return outcome_;
    }

    //! The segments to convert, each checked to be one: closed, described, its new name free.
    bool Plan() {
        const std::string& indexPath = set_.CapturePath();
        if (!index_.ended) {
            Stop(indexPath +
                 ": the run did not end (it is still recording, or it stopped without its end "
                 "and was not put right: digirec verify --repair does that); nothing converted");
            return false;
        }
        for (SegmentEntry& entry : index_.segments) {
            // The name's suffix decides the form. Skipped entries get no job but keep their place
            // in names_, so the neighbours can still refer to them.
            if (entry.state == State::LetGo || IsCompressed(entry.file) == compress_) continue;
            if (entry.state != State::Closed) {
                Stop(indexPath + ": " + entry.Label() +
                     " is open in a run that ended: digirec "
                     "verify tells more; nothing converted");
                return false;
            }
            Job job;
            job.entry = &entry;
            job.source = set_.SegmentPath(entry);
            // Unpacking takes off the four characters of ".zst": "a.raw.zst" becomes "a.raw". The
            // check above has let through only names that end in it.
            job.target = compress_ ? job.source + ConvertedFile::CompressedSuffix
                                   : job.source.substr(0, job.source.size() - 4);
            const Sidecar::ReadResult sidecar = Sidecar::Read(Sidecar::PathFor(job.source));
            if (sidecar.status != Sidecar::ReadResult::Status::Read) {
                Stop(entry.Label() + ": " + sidecar.problem + "; nothing converted");
                return false;
            }
            job.record = sidecar.record;
            // Looked at for every job before the first is converted, so a name already in use
            // stops the run before hours of copying rather than in the middle.
            for (const std::string& taken : {job.target, Sidecar::PathFor(job.target)}) {
                if (platform::File::Exists(taken)) {
                    Stop(taken + " exists already; it is left as it is, and nothing converted");
                    return false;
                }
            }
            jobs_.push_back(std::move(job));
        }
        // The names the index will give: the new files' where converted, the others' as they are.
        for (const SegmentEntry& entry : index_.segments) names_.push_back(entry.file);
        // Entries are numbered from 1 and the list from 0: segment 3 has its name in names_[2].
        for (const Job& job : jobs_) names_[job.entry->index - 1] = FileName(job.target);
        const bool anyKept =
            std::any_of(index_.segments.begin(), index_.segments.end(),
                        [](const SegmentEntry& entry) { return entry.state != State::LetGo; });
        // With no segment kept the job list is empty too, so this must come before the check for
        // "already in that form", which would give the wrong reason.
        if (!anyKept) {
            Stop(indexPath +
                 ": the run keeps no segment (none was made, or all were let go): "
                 "nothing to convert");
            return false;
        }
        if (jobs_.empty()) {
            Stop(indexPath + ": every segment kept is " +
                     (compress_ ? "compressed already (digirec decompress unpacks them)"
                                : "raw already (digirec compress packs them)"),
                 true);
            return false;
        }
        return true;
    }

    //! Copies the segment's samples into target, checked against its sidecar on the way.
    std::string Copy(const Job& job, ConvertedFile& target) {
        SegmentSource source;
        if (std::string problem = source.Open(job.source); !problem.empty()) return problem;
        const uint64_t bytes = job.entry->bytes;
        // Compared before copying, because the loop below reads exactly the index's count and
        // would not notice bytes beyond it.
        if (source.Bytes() != bytes) {
            return job.source + ": holds " + GroupedDigits(source.Bytes()) +
                   " bytes of samples, the run's index " + GroupedDigits(bytes) +
                   " (digirec verify tells more)";
        }
        std::vector<uint8_t> block;
        for (uint64_t at = 0; at < bytes;) {
            // A stop is returned as a problem like any other, so it takes the same way out and
            // what was made is removed.
            if (stop_.load()) return "stopped by a termination request";
            block.resize(kCopiedBlockBytes);
            if (std::string problem = source.Read(block, bytes); !problem.empty()) return problem;
            if (std::string problem = target.Write(block.data(), block.size()); !problem.empty())
                return problem;
            at += block.size();
        }
        // Either record may lack a checksum; an empty one is passed over, and those present must
        // match.
        for (const std::string& expected : {job.record.checksum, job.entry->checksum}) {
            if (!expected.empty() && expected != target.Checksum()) {
                return job.source + ": its samples do not agree with its sidecar or the run's " +
                       "index (checksum " + target.Checksum() + ", they say " + expected +
                       "): digirec verify tells more";
            }
        }
        return {};
    }

    bool Convert(Job& job) {
        ConvertedFile target(job.target, compress_);
        std::string problem = target.Open();
        if (problem.empty()) problem = Copy(job, target);
        if (problem.empty()) problem = target.Finish();
        if (!problem.empty()) {
            Stop(job.entry->Label() + ": " + problem + "; nothing converted");
            return false;
        }
        // Starts from the source's sidecar, so whatever is not set here carries over. This must
        // follow Copy, which still needs the source's checksum in the record.
        RunRecord& record = job.record;
        record.captureFile = FileName(job.target);
        record.checksumAlgorithm = Xxh3Checksum::AlgorithmName;
        record.checksum = target.Checksum();
        record.compressed = target.Compressed();
        if (record.segment) {
            const size_t k = job.entry->index - 1;  // its place in the list
            // The neighbours' names come from the plan, so a segment can name a next one that is
            // not converted yet. The first gets an empty previous, the last an empty next.
            record.segment->previous = k > 0 ? names_[k - 1] : std::string();
            record.segment->next = k + 1 < names_.size() ? names_[k + 1] : std::string();
        }
        const std::string sidecarPath = Sidecar::PathFor(job.target);
        // Listed before they are written, so that a file left half written is removed as well.
        made_.Add(sidecarPath);
        made_.Add(SummaryFile::PathFor(job.target));
        if (std::string written = Sidecar::Write(sidecarPath, record, true); !written.empty()) {
            Stop(sidecarPath + ": cannot be written: " + written + "; nothing converted");
            return false;
        }
        // A note about the summary goes into the report but does not stop the conversion.
        if (std::string note = target.CarrySummary(job.source); !note.empty())
            outcome_.lines.push_back(note);
        // The name is given last: until Keep, the sidecar is already in place but the segment is
        // not there under its target name.
        made_.Add(job.target);
        if (std::string kept = target.Keep(); !kept.empty()) {
            Stop(kept + "; nothing converted");
            return false;
        }
        samples_ += job.entry->samples;
        if (target.Compressed()) fileBytes_ += target.Compressed()->bytes;
        return true;
    }

    static std::string FileName(const std::string& path) {
        return platform::Utf8Text(platform::Utf8Path(path).filename());
    }

    //! The index names the new files.
    void RenameEntries() {
        for (size_t k = 0; k < names_.size(); ++k) index_.segments[k].file = names_[k];
    }

    void Summarize() {
        std::string line = set_.CapturePath() + ": " + GroupedDigits(jobs_.size()) +
                           (jobs_.size() == 1 ? " segment" : " segments") + ", " +
                           GroupedDigits(samples_) + " samples";
        if (compress_ && fileBytes_ > 0) {
            // Two bytes a sample, divided in whole numbers and so rounded down: 3000000 samples in
            // 2500000 bytes give 6000000 / 2500000, shown as 2x.
            line += " in " + GroupedDigits(fileBytes_) + " bytes (" +
                    std::to_string(2 * samples_ / fileBytes_) + "x smaller)";
        }
        line +=
            ", each read back and checked; the index names the new files, and the source "
            "segments are kept";
        outcome_.lines.push_back(line);
    }

    const CaptureSet& set_;
    const bool compress_;
    const std::atomic<bool>& stop_;
    RunIndex index_;
    std::vector<Job> jobs_;
    std::vector<std::string> names_;  //!< Each segment's file name once converted
    Made made_;
    uint64_t samples_ = 0;
    // Stays 0 when unpacking, which also keeps Summarize from dividing by it.
    uint64_t fileBytes_ = 0;
    Outcome outcome_;
};

}  // namespace

// The temporary is destroyed before the caller gets the outcome, so after a failure the removal
// has already been tried by then.
RunConversion::Outcome RunConversion::Run(const CaptureSet& set, bool compress,
                                          const std::atomic<bool>& stop) {
    return Conversion(set, compress, stop).Run();
}
