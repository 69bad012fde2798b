/*
 * Checks a capture against the figures in its sidecar and gathers the findings in a Verdict, as
 * lines of text and a set of problems. Check looks the capture up, leaves a run in segments to
 * RunVerifier, and otherwise passes the sidecar's record to CheckFile, which opens the file and
 * takes the raw or the compressed way. Both ways wrap their source in a ReadFn and meet in
 * CheckContents, so length, checksum and counter are judged on uncompressed samples either way.
 * Length comes first, because a file that is too short ends the check before any sample is read.
 */
#include "commands/CaptureVerifier.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include "commands/CounterCheck.h"
#include "commands/RunVerifier.h"
#include "description/GroupedDigits.h"
#include "description/RunRecord.h"
#include "description/SeekableZstdReader.h"
#include "description/Sidecar.h"
#include "description/Xxh3Checksum.h"
#include "export/CaptureSet.h"
#include "platform/ErrorText.h"
#include "platform/InputFile.h"

namespace {

using Problem = CaptureVerifier::Problem;
using Verdict = CaptureVerifier::Verdict;

//! Read per call: large enough that the calls cost nothing, small enough to stay in cache.
constexpr size_t kVerifiedBlockBytes = size_t{1} << 20;

// Records a problem together with the line that explains it. It does not end the check: a caller
// returns by itself where nothing further can be learned, and goes on where a later finding still
// helps.
void Fail(Verdict& verdict, Problem problem, const std::string& line) {
    verdict.problems.insert(problem);
    verdict.lines.push_back(line);
}

//! Where the counter may jump: after each failed frame's gap and after each short frame.
CounterCheck CounterCheckFor(const RunRecord& r) {
    // A failed frame left no samples in the file, so the jump is at atSample itself; a short
    // frame's samples are there, so the jump follows them. A failed frame at 8192 gives 8192, a
    // short one at 8192 with 5000 samples gives 13192. The failed frames all go in before the
    // short ones, so the positions need not ascend.
    std::vector<uint64_t> gaps;
    for (const FrameNote& note : r.failedFrames) gaps.push_back(note.atSample);
    for (const FrameNote& note : r.shortFrames) gaps.push_back(note.atSample + note.samples);
    // Past the last gap listed, more gaps may lie that the sidecar could not list.
    uint64_t unlistedFrom = UINT64_MAX;
    // An empty list gives 0, so with frames counted but none listed anything from sample 1 on may
    // be an unlisted gap. Taking back() relies on the notes standing in file order.
    const auto lastListed = [](const std::vector<FrameNote>& notes) {
        return notes.empty() ? uint64_t{0} : notes.back().atSample;
    };
    // A count above its list's size means the list was cut. When both lists are complete the limit
    // stays at UINT64_MAX, and no position lies past it.
    if (r.framesFailed > r.failedFrames.size()) unlistedFrom = lastListed(r.failedFrames) + 1;
    if (r.framesShort > r.shortFrames.size()) {
        // The earlier limit wins, since either kind of frame may hide a gap: lists ending at 8192
        // and 40960, both cut, give 8193.
        unlistedFrom = std::min(unlistedFrom, lastListed(r.shortFrames) + 1);
    }
    return CounterCheck(std::move(gaps), unlistedFrom);
}

//! The frames the sidecar counts but does not list, in words: "100 failed frames".
std::string Unlisted(const RunRecord& r) {
    // The subtractions are unsigned and presume that each count is at least its list's size. With
    // 130 failed frames of which 100 are listed, and one short frame not listed, the text is "30
    // failed frames and 1 short frame"; with complete lists it is empty, which ReportCounter tests
    // for.
    const uint64_t failed = r.framesFailed - r.failedFrames.size();
    const uint64_t shortOnes = r.framesShort - r.shortFrames.size();
    std::string text;
    if (failed > 0)
        text = GroupedDigits(failed) + (failed == 1 ? " failed frame" : " failed frames");
    if (failed > 0 && shortOnes > 0) text += " and ";
    if (shortOnes > 0)
        text += GroupedDigits(shortOnes) + (shortOnes == 1 ? " short frame" : " short frames");
    return text;
}

//! Reads the next bytes of the capture's samples into to; got: how many (0 at the end). Empty,
//! or why not, in words.
using ReadFn = std::function<std::string(uint8_t* to, size_t bytes, size_t& got)>;

//! Reads a file as it is.
ReadFn FileReader(platform::InputFile& file) {
    // The file is held by reference and must outlive the returned function. No position is kept
    // here: each call reads on from where the file stands.
    return [&file](uint8_t* to, size_t bytes, size_t& got) {
        const uint32_t error = file.Read(to, bytes, got);
        return error != 0 ? platform::ErrorText(error) : std::string();
    };
}

//! Reads the first bytes bytes of the samples into checksum (and counter, when given). Empty,
//! or why they cannot be read.
std::string ReadThrough(const ReadFn& read, uint64_t bytes, Xxh3Checksum& checksum,
                        CounterCheck* counter) {
    // uint16_t storage so that the counter check reads whole samples at their natural alignment;
    // one byte left over from a read that ended inside a sample waits at the start.
    const auto block = std::make_unique<uint16_t[]>(kVerifiedBlockBytes / 2 + 1);
    // The same memory seen as bytes for reading and as samples for the counter. The one extra
    // element leaves room for a full block behind a pending byte.
    auto* blockBytes = reinterpret_cast<uint8_t*>(block.get());
    size_t pending = 0;
    uint64_t left = bytes;
    while (left > 0) {
        size_t got = 0;
        // Never asks beyond the bytes wanted, so what follows them in a longer file stays out of
        // the checksum.
        const auto ask = static_cast<size_t>(std::min<uint64_t>(left, kVerifiedBlockBytes));
        if (std::string problem = read(blockBytes + pending, ask, got); !problem.empty())
            return problem;
        // An early end is not reported as an error, but the loop must stop here, as left would no
        // longer shrink. The checksum then covers fewer bytes, and the caller's comparison shows
        // it.
        if (got == 0) break;
        // Only the new bytes: a pending byte went into the checksum with the read that brought it.
        checksum.Update(blockBytes + pending, got);
        left -= got;
        if (counter == nullptr) continue;
        const size_t have = pending + got;
        // After a read of 5 bytes, two samples are fed and byte 4 moves to the front; the next
        // read lands behind it and completes the sample. A last odd byte counts in the checksum
        // but never reaches the counter.
        counter->Feed(block.get(), have / 2);
        pending = have % 2;
        if (pending != 0) blockBytes[0] = blockBytes[have - 1];
    }
    return {};
}

// Puts the counter's result into words. Without breaks it adds a plain line that still names the
// gaps allowed for; with breaks it records CounterBroken.
void ReportCounter(const CounterCheck& counter, const RunRecord& r, Verdict& verdict) {
    const uint64_t gaps = r.failedFrames.size() + r.shortFrames.size();
    const std::string unlisted = Unlisted(r);
    if (counter.Breaks() == 0) {
        std::string line = "the counter runs unbroken";
        if (gaps == 1) line += " except at the gap the sidecar lists";
        if (gaps > 1) line += " except at the " + GroupedDigits(gaps) + " gaps the sidecar lists";
        if (!unlisted.empty()) {
            line += ", and on to the end of the file (the sidecar does not list its last " +
                    unlisted + ")";
        }
        verdict.lines.push_back(line);
        return;
    }
    std::string where;
    // A sample is two bytes, so sample 8192 is given as byte 16,384, the place to look at in a raw
    // file.
    for (const uint64_t at : counter.FirstBreaks()) {
        where += where.empty() ? "" : ", ";
        where += "sample " + GroupedDigits(at) + " (byte " + GroupedDigits(at * 2) + ")";
    }
    std::string line = "the counter breaks " + GroupedDigits(counter.Breaks()) +
                       (counter.Breaks() == 1 ? " time" : " times") +
                       " where the sidecar lists no gap: at " + where;
    if (counter.Breaks() > counter.FirstBreaks().size()) line += ", ...";
    // Breaks past the list may be real gaps that it had no room for, but nothing proves it, so the
    // line explains them and the verdict still fails.
    if (counter.PastList() > 0) {
        line += "; " + GroupedDigits(counter.PastList()) +
                (counter.PastList() == 1 ? " lies" : " lie") +
                " past the last gap it lists, where its " + unlisted +
                " not listed may be, but nothing says where those are";
    }
    Fail(verdict, Problem::CounterBroken, line);
}

//! The open segment's file beyond what its sidecar knows good: written since its last sync.
void SayOpen(uint64_t size, const RunRecord& r, Verdict& verdict) {
    // Needs size to be at least bytesInFile, which CheckContents makes sure of before calling.
    // With 20,001 bytes of which 16,384 are known good, 3,617 came after, and the odd total means
    // half a sample at the end.
    const uint64_t after = size - r.bytesInFile;
    std::string line = "was open (being written) when the run's index was last written: it holds " +
                       GroupedDigits(size) + " bytes; its sidecar knows the first " +
                       GroupedDigits(r.bytesInFile) + " good (its last sync), and " +
                       GroupedDigits(after) + " came after them";
    if (size % 2 != 0) line += " (an odd number: the last byte is half a sample)";
    // A plain line and no problem: bytes past the last sync are expected in a segment that was
    // being written.
    verdict.lines.push_back(line);
}

//! The samples, size bytes of them, read by read: their length and checksum against the
//! sidecar's, and the counter.
void CheckContents(uint64_t size, const ReadFn& read, const RunRecord& r,
                   const VerifyOptions& options, bool open, Verdict& verdict,
                   CaptureVerifier::Ends* ends) {
    // Nothing more is checked in a file that is too short, as the recorded checksum covers bytes
    // it no longer has.
    if (size < r.bytesInFile) {
        Fail(verdict, Problem::Truncated,
             "the capture file is truncated: it has " + GroupedDigits(size) +
                 " bytes, the sidecar says " + GroupedDigits(r.bytesInFile));
        return;
    }
    if (open) {
        SayOpen(size, r, verdict);
    } else if (size > r.bytesInFile) {
        // Goes on after this problem: the checksum of the first bytesInFile bytes still tells
        // whether the recorded part is intact.
        Fail(verdict, Problem::Extended,
             "the capture file is extended: it has " + GroupedDigits(size - r.bytesInFile) +
                 " bytes more than the " + GroupedDigits(r.bytesInFile) + " the sidecar says");
    } else {
        verdict.lines.push_back("the length holds: " + GroupedDigits(size) + " bytes, " +
                                GroupedDigits(size / 2) + " samples");
    }
    Xxh3Checksum checksum;
    std::unique_ptr<CounterCheck> counter;
    if (options.counter) counter = std::make_unique<CounterCheck>(CounterCheckFor(r));
    if (std::string problem = ReadThrough(read, r.bytesInFile, checksum, counter.get());
        !problem.empty()) {
        Fail(verdict, Problem::CaptureUnreadable, "the capture file cannot be read: " + problem);
        return;
    }
    const std::string measured = checksum.Hex();
    const std::string part =
        size > r.bytesInFile ? "of its first " + GroupedDigits(r.bytesInFile) + " bytes " : "";
    // Tested before the values are compared, since a checksum made by another algorithm would
    // differ even for an unchanged file and be reported as a change.
    if (r.checksumAlgorithm != Xxh3Checksum::AlgorithmName) {
        Fail(verdict, Problem::SidecarUnreadable,
             "the sidecar's checksum algorithm \"" + r.checksumAlgorithm +
                 "\" is not one this digirec knows");
    } else if (measured != r.checksum) {
        Fail(verdict, Problem::Changed,
             "the capture file has changed: its " + r.checksumAlgorithm + " checksum " + part +
                 "is " + measured + ", the sidecar says " + r.checksum);
    } else {
        verdict.lines.push_back("the " + r.checksumAlgorithm + " checksum " + part +
                                "holds: " + measured);
    }
    // The counter is reported even when the checksum failed, because its breaks can show where the
    // samples differ.
    if (!counter) return;
    ReportCounter(*counter, r, verdict);
    // Filled only when the samples were read through with the counter on; every earlier return
    // leaves the caller's Ends as it was.
    if (ends != nullptr) *ends = {counter->Fed(), counter->First(), counter->Last()};
}

//! A compressed file's own length and checksum against the sidecar's figures for it.
void CheckCompressedFile(platform::InputFile& file, const RunRecord& r, Verdict& verdict) {
    if (!r.compressed) {
        verdict.lines.push_back("the sidecar gives no figures of the compressed file itself");
        return;
    }
    Xxh3Checksum checksum;
    const ReadFn read = FileReader(file);
    // Reads the file's own bytes to the end, with no counter, because compressed bytes are not
    // samples.
    if (std::string problem = ReadThrough(read, file.Size(), checksum, nullptr); !problem.empty()) {
        Fail(verdict, Problem::CaptureUnreadable, "the compressed file cannot be read: " + problem);
        return;
    }
    if (file.Size() != r.compressed->bytes || checksum.Hex() != r.compressed->checksum) {
        Fail(verdict, Problem::Changed,
             "the compressed file has changed: it has " + GroupedDigits(file.Size()) +
                 " bytes, checksum " + checksum.Hex() + "; the sidecar says " +
                 GroupedDigits(r.compressed->bytes) + " bytes, checksum " + r.compressed->checksum);
        return;
    }
    // The ratio is a whole number, rounded down: 1,000 bytes of samples in a 300-byte file give
    // "3x". An empty file gives 0 rather than a division by zero.
    verdict.lines.push_back("the compressed file holds: " + GroupedDigits(file.Size()) +
                            " bytes, checksum " + checksum.Hex() + " (" +
                            (file.Size() > 0 ? std::to_string(r.bytesInFile / file.Size()) : "0") +
                            "x smaller than its samples)");
}

//! A compressed capture (zstd's seekable format): the file as written, then its samples
//! decompressed as any reader sees them.
void CheckCompressed(const std::string& path, platform::InputFile& file, const RunRecord& r,
                     const VerifyOptions& options, bool open, Verdict& verdict,
                     CaptureVerifier::Ends* ends) {
    // Its result does not stop the check: even if the compressed file differs from its figures,
    // its samples may still decompress and match theirs.
    CheckCompressedFile(file, r, verdict);
    SeekableZstdReader zstd;
    if (std::string problem = zstd.Open(path); !problem.empty()) {
        Fail(verdict, Problem::CaptureUnreadable, problem);
        return;
    }
    // The position in the decompressed samples, carried from one call of read to the next. At the
    // end the clipped length is 0, which ReadThrough takes as the end of the data.
    uint64_t at = 0;
    const ReadFn read = [&zstd, &at](uint8_t* to, size_t bytes, size_t& got) {
        got = static_cast<size_t>(std::min<uint64_t>(bytes, zstd.ContentBytes() - at));
        std::string problem = zstd.Read(at, to, got);
        at += got;
        return problem;
    };
    // The size handed on is that of the decompressed content, because bytesInFile counts raw
    // sample bytes.
    CheckContents(zstd.ContentBytes(), read, r, options, open, verdict, ends);
}

// Tries to open the file and looks only at the kind of error: one that exists but cannot be opened
// does not count as missing.
bool CaptureFileMissing(const std::string& path) {
    platform::InputFile file;
    return platform::InputFile::IsNotFound(file.Open(path));
}

}  // namespace

// Each way of failing to get a usable sidecar has its own problem and ends the check, as there is
// then no record to compare with. Only Status::Read goes on to CheckFile.
CaptureVerifier::Verdict CaptureVerifier::Check(const VerifyOptions& options) {
    Verdict verdict;
    CaptureSet set;
    if (std::string problem = set.Find(options.captureFile); !problem.empty()) {
        Fail(verdict, Problem::SidecarUnreadable, problem);
        return verdict;
    }
    if (set.Segmented()) return RunVerifier::Check(set, options);
    // A remark from the search is passed on as a line and does not count as a problem.
    if (!set.Note().empty()) verdict.lines.push_back(set.Note());
    const Sidecar::ReadResult sidecar = Sidecar::Read(Sidecar::PathFor(options.captureFile));
    using Status = Sidecar::ReadResult::Status;
    switch (sidecar.status) {
        case Status::Read:
            break;
        case Status::Missing:
            // Without the capture itself, its sidecar is the lesser thing missing.
            if (CaptureFileMissing(options.captureFile)) {
                Fail(verdict, Problem::CaptureMissing,
                     "there is no capture file " + options.captureFile);
                return verdict;
            }
            Fail(verdict, Problem::SidecarMissing,
                 sidecar.problem + ": nothing to check the capture file against");
            return verdict;
        case Status::LaterVersion:
            Fail(verdict, Problem::SidecarLaterVersion, sidecar.problem);
            return verdict;
        case Status::Unreadable:
            Fail(verdict, Problem::SidecarUnreadable, sidecar.problem);
            return verdict;
    }
    CheckFile(options.captureFile, sidecar.record, options, false, verdict);
    return verdict;
}

// Takes the record from its caller and reads no sidecar itself. Findings are added to whatever the
// verdict already holds.
void CaptureVerifier::CheckFile(const std::string& path, const RunRecord& record,
                                const VerifyOptions& options, bool open, Verdict& verdict,
                                Ends* ends) {
    platform::InputFile file;
    // An error of 0 means the file is open. Not found is kept apart from other errors, so that a
    // lost file and one that cannot be opened give different problems.
    if (const uint32_t error = file.Open(path)) {
        const bool missing = platform::InputFile::IsNotFound(error);
        Fail(verdict, missing ? Problem::CaptureMissing : Problem::CaptureUnreadable,
             missing ? "the capture file is missing"
                     : "the capture file cannot be opened: " + platform::ErrorText(error));
        return;
    }
    // The name's ending decides, not the content: a compressed capture under another name would be
    // checked as raw samples.
    if (path.ends_with(".zst")) {
        CheckCompressed(path, file, record, options, open, verdict, ends);
        return;
    }
    const ReadFn read = FileReader(file);
    CheckContents(file.Size(), read, record, options, open, verdict, ends);
}
