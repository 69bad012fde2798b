/*
 * Pairs the pieces of an open capture with summaries that can replace reading their samples, and
 * makes a missing one in a single pass. Entries are kept by piece index, so they fit only the
 * capture they were loaded for. Load() records separately what it found and what it accepted: Of()
 * and Any() go by the accepted ones, Lacking() by those found. Make() reads through the capture
 * and so moves its reading place.
 */
#include "export/CaptureSummaries.h"

#include <algorithm>
#include <span>

#include "description/GroupedDigits.h"
#include "description/Sidecar.h"
#include "description/SummaryBuilder.h"
#include "description/SummaryFile.h"
#include "description/Xxh3Checksum.h"

namespace {

// 262,144 samples, 512 KiB at two bytes each: the most Make() holds in its block, however long the
// file.
constexpr size_t kReadSamples = size_t{1} << 18;

}  // namespace

std::vector<std::string> CaptureSummaries::Load(const CaptureReader& capture) {
    using Status = SummaryFile::ReadResult::Status;
    std::vector<std::string> notes;
    summaries_.assign(capture.Pieces().size(), std::nullopt);
    found_.assign(capture.Pieces().size(), false);
    for (size_t k = 0; k < capture.Pieces().size(); ++k) {
        const CaptureReader::Piece& piece = capture.Pieces()[k];
        const std::string path = SummaryFile::PathFor(piece.path);
        SummaryFile::ReadResult read = SummaryFile::Read(path);
        if (read.status == Status::Missing) continue;
        // Set before the checks, so that a summary left aside still counts as found and Lacking()
        // does not offer its file.
        found_[k] = true;
        const std::string aside =
            "; it is left aside and the samples are read instead (digirec inspect --index makes "
            "it again)";
        if (read.status == Status::Unreadable) {
            notes.push_back(path + ": " + read.problem + aside);
            continue;
        }
        const SampleSummary& summary = read.summary;
        // Without a checksum a stale summary of the same length could not be told from a good one,
        // so none is accepted.
        if (piece.checksum.empty()) {
            notes.push_back(path + ": there is no checksum of " + piece.path +
                            " (its sidecar is missing, or it is still being written) to check "
                            "it against" +
                            aside);
            continue;
        }
        if (summary.samples != piece.samples ||
            Xxh3Checksum::Hex(summary.checksum) != piece.checksum) {
            notes.push_back(path + " does not match " + piece.path + ": it sums up " +
                            GroupedDigits(summary.samples) + " samples with the checksum " +
                            Xxh3Checksum::Hex(summary.checksum) + ", the file holds " +
                            GroupedDigits(piece.samples) + " with " + piece.checksum +
                            " (a summary of an earlier capture, or of a run that did not end)" +
                            aside);
            continue;
        }
        summaries_[k] = std::move(read.summary);
    }
    return notes;
}

// Null also before Load(), when the list is empty. The pointer leads into this object's own list,
// so it must not be kept across another Load() or a Make() of that piece.
const SampleSummary* CaptureSummaries::Of(size_t piece) const {
    return piece < summaries_.size() && summaries_[piece] ? &*summaries_[piece] : nullptr;
}

bool CaptureSummaries::Any() const {
    return std::any_of(summaries_.begin(), summaries_.end(),
                       [](const std::optional<SampleSummary>& s) { return s.has_value(); });
}

// Both lists must speak of the same capture; before Load() found_ is empty and nothing is
// reported.
std::vector<size_t> CaptureSummaries::Lacking(const CaptureReader& capture) const {
    std::vector<size_t> lacking;
    for (size_t k = 0; k < capture.Pieces().size(); ++k)
        if (k < found_.size() && !found_[k] && !capture.Pieces()[k].checksum.empty())
            lacking.push_back(k);
    return lacking;
}

std::string CaptureSummaries::Make(CaptureReader& capture, size_t piece) {
    const CaptureReader::Piece& file = capture.Pieces()[piece];
    // Lets Make() work without a Load() before it, while keeping the summaries already held when
    // the count fits.
    if (summaries_.size() != capture.Pieces().size())
        summaries_.assign(capture.Pieces().size(), std::nullopt);
    if (std::string problem = capture.Seek(file.first); !problem.empty()) return problem;
    SummaryBuilder builder;
    Xxh3Checksum checksum;
    std::vector<uint16_t> block(
        static_cast<size_t>(std::min<uint64_t>(kReadSamples, file.samples)));
    // Each read is capped at what is left, because Read() would run on into the next piece. For
    // 600,000 samples the blocks are at most 262,144, 262,144 and 75,712; a shorter read just
    // takes more rounds.
    for (uint64_t left = file.samples; left > 0;) {
        const auto wanted = static_cast<size_t>(std::min<uint64_t>(block.size(), left));
        const size_t got = capture.Read(std::span(block).first(wanted));
        if (got == 0) return capture.Problem();
        builder.Update(block.data(), got);
        checksum.Update(block.data(), got * 2);
        left -= got;
    }
    SampleSummary summary = builder.Finish();
    summary.checksum = checksum.Value();
    // Checked before anything is written or kept, so a file that fails leaves no new summary.
    // Where no checksum is known, the comparison is skipped.
    if (!file.checksum.empty() && checksum.Hex() != file.checksum) {
        return file.path + " does not match its sidecar's checksum (" + file.checksum +
               ", the file's is " + checksum.Hex() +
               "): no summary is made of it; digirec verify tells more";
    }
    // The frame details cannot be had from the samples, so they are copied from the sidecar; if it
    // cannot be read, the summary is still made without them.
    const Sidecar::ReadResult sidecar = Sidecar::Read(Sidecar::PathFor(file.path));
    if (sidecar.status == Sidecar::ReadResult::Status::Read) {
        summary.failedFrames = sidecar.record.framesFailed;
        summary.failedList = sidecar.record.failedFrames;
        summary.samplesPerFrame = sidecar.record.samplesPerFrame;
    }
    const std::string path = SummaryFile::PathFor(file.path);
    std::string problem = SummaryFile::Write(path, summary, false);
    // Moved only after Write() has used it, and whatever Write() returned.
    summaries_[piece] = std::move(summary);
    return problem.empty() ? std::string() : path + ": cannot be written: " + problem;
}
