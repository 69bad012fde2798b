/*
 * Reads a capture, be it one file or a run of segments, plain or zstd-compressed, as one unbroken
 * sequence of 16-bit samples. Open lists the stretches that can be read in pieces_, describes the
 * capture and seeks to its start; Read then crosses from piece to piece, holding one of them open
 * at a time. Positions count the samples held, while a run's own numbers also count segments let
 * go; HeldFrom and NumberOf convert between the two. A failure met while reading stays in problem_
 * and makes Read return 0 until Seek or Open clears it.
 */
#include "export/CaptureReader.h"

#include <algorithm>
#include <bit>
#include <filesystem>
#include <system_error>

#include "description/GroupedDigits.h"
#include "description/Sidecar.h"
#include "platform/ErrorText.h"
#include "platform/Utf8Path.h"

namespace {

std::string SegmentName(const SegmentEntry& entry) {
    return "segment " + std::to_string(entry.index) + " (" + entry.file + ")";
}

}  // namespace

// Goes by the ending alone, case included; the content is not looked at.
bool CaptureReader::IsCompressed(const std::string& path) {
    return path.ends_with(".zst");
}

std::string CaptureReader::Open(const std::string& path) {
    // Everything from an earlier capture goes first, so one reader can open several in turn.
    file_.Close();
    zstd_.Close();
    pieces_.clear();
    notKept_.clear();
    notKeptNumbers_.clear();
    description_ = {};
    problem_.clear();
    samples_ = 0;
    bytes_ = 0;
    halfSample_ = false;
    piece_ = 0;
    if (std::string problem = set_.Find(path); !problem.empty()) return problem;
    std::string problem = set_.Segmented() ? OpenSegments() : OpenOneFile(path);
    if (!problem.empty()) return problem;
    // Describing comes after opening, as it needs the pieces and the sizes found there.
    if (set_.Segmented()) {
        DescribeSegments();
    } else {
        DescribeOneFile();
    }
    return Seek(0);
}

std::string CaptureReader::OpenOneFile(const std::string& path) {
    // An error here counts as "not a folder"; the open below then reports what is wrong with the
    // path.
    std::error_code ignored;
    if (std::filesystem::is_directory(platform::Utf8Path(path), ignored))
        return path + ": is a folder, not a capture file";
    const bool compressed = IsCompressed(path);
    if (compressed) {
        if (std::string problem = zstd_.Open(path); !problem.empty()) return problem;
        bytes_ = zstd_.ContentBytes();
    } else {
        if (const uint32_t error = file_.Open(path)) return Fail(path, "cannot be opened", error);
        bytes_ = file_.Size();
    }
    // An odd last byte is no sample: 7 bytes give 3 samples and set halfSample_.
    samples_ = bytes_ / 2;
    halfSample_ = bytes_ % 2 != 0;
    pieces_.push_back({path, 0, samples_, {}, compressed});
    return {};
}

// Builds the pieces in index order, opening each held segment just to learn its size. samples_
// grows along the way and is thus the held position where the next segment begins.
std::string CaptureReader::OpenSegments() {
    using State = SegmentEntry::State;
    for (const SegmentEntry& entry : set_.Index().segments) {
        if (entry.state == State::LetGo) {
            // Segments let go one after another make one gap.
            if (notKept_.empty() || notKept_.back().atSample != samples_) {
                // With 1000 samples held, then two segments of 1000 let go, one gap results:
                // atSample 1000, samples 2000, run number 1000. Gap and number are pushed
                // together, as later code pairs them by index.
                notKept_.push_back({samples_, 0, {}, SampleGap::Kind::NotKept});
                notKeptNumbers_.push_back(entry.firstSample);
            }
            notKept_.back().samples += entry.samples;
            std::string note = SegmentName(entry) + " not kept";
            if (!entry.letGoUtc.empty()) note += ": let go at " + entry.letGoUtc;
            notKept_.back().notes.push_back(note);
            continue;
        }
        const std::string path = set_.SegmentPath(entry);
        const bool compressed = IsCompressed(path);
        uint64_t size = 0;
        uint32_t error = 0;
        std::string problem;
        if (compressed) {
            // A reader of its own, so that the member readers stay closed until Seek enters a
            // piece.
            SeekableZstdReader zstd;
            problem = zstd.Open(path, &error);
            size = zstd.ContentBytes();
            // A compressed segment still being written has no seek table yet: nothing of it
            // can be read until it is closed.
            if (!problem.empty() && error == 0 && entry.state != State::Closed) problem.clear();
        } else {
            platform::InputFile file;
            error = file.Open(path);
            size = file.Size();
            if (error != 0) problem = Fail(path, "cannot be opened", error);
        }
        if (!problem.empty()) {
            return platform::InputFile::IsNotFound(error)
                       ? set_.CapturePath() + ": " + SegmentName(entry) +
                             " is missing (digirec verify tells what else is amiss)"
                       : problem;
        }
        // A closed segment is read as far as the index has it; one still open (being written,
        // or left so by a run that did not end) as far as it holds whole samples now.
        uint64_t samples = size / 2;
        // Samples beyond the index's count are ignored, but fewer are an error, since every later
        // position would shift.
        if (entry.state == State::Closed) {
            if (samples < entry.samples) {
                return path + ": holds " + GroupedDigits(samples) + " samples, the run's index " +
                       GroupedDigits(entry.samples) + " (digirec verify tells what else is amiss)";
            }
            samples = entry.samples;
        } else {
            halfSample_ = halfSample_ || size % 2 != 0;
        }
        // Empty segments get no piece. A run with nothing to read therefore has no pieces at all,
        // a case that Seek and Read handle first.
        if (samples > 0) {
            pieces_.push_back({path, samples_, samples,
                               entry.state == State::Closed ? entry.checksum : std::string(),
                               compressed});
        }
        samples_ += samples;
    }
    bytes_ = 2 * samples_;
    return {};
}

void CaptureReader::DescribeOneFile() {
    using Status = Description::Status;
    const std::string& path = pieces_.front().path;
    description_.path = Sidecar::PathFor(path);
    Sidecar::ReadResult sidecar = Sidecar::Read(description_.path);
    description_.problem = sidecar.problem;
    description_.record = std::move(sidecar.record);
    switch (sidecar.status) {
        case Sidecar::ReadResult::Status::Read:
            // Replaces the sidecar's own problem with any mismatch to this file. The checksum is
            // taken over only if there is none, so another capture's checksum is never used for
            // this one.
            description_.problem = Sidecar::Mismatch(description_.record, path, bytes_);
            description_.status =
                description_.problem.empty() ? Status::Read : Status::OtherCapture;
            if (description_.status == Status::Read)
                pieces_.front().checksum = description_.record.checksum;
            break;
        case Sidecar::ReadResult::Status::Missing:
            description_.status = Status::Missing;
            break;
        // Both count as unreadable; description_.problem still holds what the sidecar's reader
        // reported.
        case Sidecar::ReadResult::Status::Unreadable:
        case Sidecar::ReadResult::Status::LaterVersion:
            description_.status = Status::Unreadable;
            break;
    }
}

void CaptureReader::DescribeSegments() {
    description_.status = Description::Status::Read;
    description_.path = set_.CapturePath();
    RunRecord& record = description_.record;
    record = set_.Index().run;
    // The index places failed frames among the run's samples, those let go included.
    for (FrameNote& note : record.failedFrames) note.atSample -= set_.NotKeptBefore(note.atSample);
    // Replaces the run's totals with what is held, so the record agrees with what Read delivers.
    record.samplesInFile = samples_;
    record.bytesInFile = bytes_;
}

uint64_t CaptureReader::Numbered() const {
    uint64_t numbered = samples_;
    for (const SampleGap& gap : notKept_) numbered += gap.samples;
    return numbered;
}

// With run numbers 1000 to 2999 let go, 3500 becomes 1500. A number inside the gap gives the first
// sample held after it: 2000 - 1000 = 1000. The loop may stop early because the gaps' numbers
// ascend.
uint64_t CaptureReader::HeldFrom(uint64_t number) const {
    uint64_t notKept = 0;
    for (size_t k = 0; k < notKept_.size() && notKeptNumbers_[k] < number; ++k)
        notKept += std::min(notKept_[k].samples, number - notKeptNumbers_[k]);
    return number - notKept;
}

// The reverse of HeldFrom for held samples. A gap lies before the sample at its atSample, hence
// <=: with 1000 to 2999 let go, held 999 stays 999 and held 1000 becomes 3000.
uint64_t CaptureReader::NumberOf(uint64_t held) const {
    uint64_t number = held;
    for (const SampleGap& gap : notKept_)
        if (gap.atSample <= held) number += gap.samples;
    return number;
}

// first and end are run numbers, end excluded; the gaps returned are placed relative to first, in
// held samples. With 1000 to 2999 let go, 500 to 2500 gives one gap at 500 of 1500 samples.
std::vector<SampleGap> CaptureReader::NotKeptWithin(uint64_t first, uint64_t end) const {
    std::vector<SampleGap> gaps;
    const uint64_t heldFirst = HeldFrom(first);
    for (size_t k = 0; k < notKept_.size(); ++k) {
        const uint64_t from = std::max(first, notKeptNumbers_[k]);
        const uint64_t to = std::min(end, notKeptNumbers_[k] + notKept_[k].samples);
        // Must come before the subtraction below, which would wrap around for a gap that lies
        // wholly before first.
        if (from >= to) continue;
        SampleGap gap = notKept_[k];
        gap.atSample -= heldFirst;
        gap.samples = to - from;
        gaps.push_back(std::move(gap));
    }
    return gaps;
}

std::string CaptureReader::Caveat() const {
    if (!set_.Segmented())
        return set_.Note().empty() ? "" : set_.CapturePath() + ": " + set_.Note();
    if (set_.Index().ended) return {};
    return set_.CapturePath() +
           ": the run has not ended (it is still recording, or it stopped without its end: "
           "digirec verify --repair puts that right); its open segment is read as far as it "
           "holds whole samples now";
}

std::string CaptureReader::Seek(uint64_t sample) {
    // Without pieces there is nothing to enter. Any other position in an empty capture fails the
    // next check, so pieces_ is not indexed while empty.
    if (pieces_.empty() && samples_ == 0 && sample == 0) {
        next_ = 0;
        piece_ = 0;
        return {};
    }
    if (sample > samples_) {
        return set_.CapturePath() + ": sample " + std::to_string(sample) + " is beyond its end (" +
               std::to_string(samples_) + " samples)";
    }
    problem_.clear();
    size_t piece = 0;
    // A position on a boundary belongs to the later piece, but the very end stays in the last one.
    // With pieces of 100 and 50 samples, 100 is the second's start and 150 its end.
    while (piece + 1 < pieces_.size() && pieces_[piece].first + pieces_[piece].samples <= sample)
        ++piece;
    next_ = sample;
    return EnterPiece(piece, sample - pieces_[piece].first);
}

std::string CaptureReader::EnterPiece(size_t piece, uint64_t at) {
    const Piece& target = pieces_[piece];
    // The open file is kept for a seek within the same piece. If an earlier open failed, nothing
    // is open and it is tried again.
    if (piece != piece_ || !(file_.IsOpen() || zstd_.IsOpen())) {
        file_.Close();
        zstd_.Close();
        piece_ = piece;
        if (target.compressed) {
            if (std::string problem = zstd_.Open(target.path); !problem.empty())
                return problem_ = problem;
        } else if (const uint32_t error = file_.Open(target.path)) {
            return Fail(target.path, "cannot be opened", error);
        }
    }
    // A compressed piece has no file position to move; ReadPiece passes this byte offset with each
    // read.
    if (target.compressed) {
        zstdAt_ = 2 * at;
        return {};
    }
    if (const uint32_t error = file_.Seek(2 * at))
        return Fail(target.path, "cannot be read", error);
    return {};
}

// Returns the number of samples stored, fewer than asked only at the capture's end. 0 with
// problem_ empty means the end or an empty block. On a failure the whole block is given up and
// next_ stays, though the file has moved on, so a new Seek is needed.
size_t CaptureReader::Read(std::span<uint16_t> block) {
    if (pieces_.empty() || !problem_.empty() || Stopped()) return 0;
    const auto wanted = static_cast<size_t>(std::min<uint64_t>(block.size(), samples_ - next_));
    auto* bytes = reinterpret_cast<char*>(block.data());
    size_t have = 0;
    while (have < 2 * wanted) {
        // next_ stays at the block's start throughout the loop. From 90, with pieces of 100 and 50
        // samples and a block of 30, the first piece ends at byte 20; the second would end at 120,
        // so the other 40 bytes come from it.
        const Piece& piece = pieces_[piece_];
        // Where this piece ends, in bytes of the block.
        const uint64_t pieceEnd = 2 * (piece.first + piece.samples - next_);
        if (have >= pieceEnd) {
            // On into the next segment.
            if (!EnterPiece(piece_ + 1, 0).empty()) return 0;
            continue;
        }
        const auto ask = static_cast<size_t>(std::min<uint64_t>(2 * wanted, pieceEnd) - have);
        size_t got = 0;
        if (std::string problem = ReadPiece(bytes + have, ask, got); !problem.empty()) {
            problem_ = problem;
            return 0;
        }
        if (got == 0) {
            // The size was taken at the open: a file cut short since is as wrong as a failed
            // read.
            problem_ = piece.path + ": ended after " +
                       std::to_string(next_ + have / 2 - piece.first) + " of its " +
                       std::to_string(piece.samples) + " samples (was it cut short while reading?)";
            return 0;
        }
        // Counted in bytes, so a sample split between two short reads is still put together.
        have += got;
    }
    // Samples are stored low byte first, so only a big-endian machine has to swap them.
    if constexpr (std::endian::native == std::endian::big) {
        for (uint16_t& sample : block.first(wanted))
            sample = static_cast<uint16_t>((sample >> 8) | (sample << 8));
    }
    next_ += wanted;
    return wanted;
}

std::string CaptureReader::ReadPiece(char* to, size_t bytes, size_t& got) {
    const Piece& piece = pieces_[piece_];
    if (!piece.compressed) {
        if (const uint32_t error = file_.Read(to, bytes, got))
            return Fail(piece.path, "cannot be read", error);
        return {};
    }
    // Cut to what the content still holds; the inner min keeps the subtraction from wrapping. At
    // the end got is 0, which Read reports as a file cut short.
    got = static_cast<size_t>(
        std::min<uint64_t>(bytes, zstd_.ContentBytes() - std::min(zstd_.ContentBytes(), zstdAt_)));
    if (std::string problem = zstd_.Read(zstdAt_, to, got); !problem.empty()) return problem;
    zstdAt_ += got;
    return {};
}

bool CaptureReader::Stopped() {
    if (stop_ == nullptr || !stop_->load(std::memory_order_relaxed)) return false;
    // An earlier problem is kept, as it says more than the stop does.
    if (problem_.empty()) problem_ = "stopped by a termination request";
    return true;
}

// Both records and returns the message, so callers can fail in a single statement.
std::string CaptureReader::Fail(const std::string& path, const std::string& what, uint32_t error) {
    problem_ = path + ": " + what + ": " + platform::ErrorText(error);
    return problem_;
}
