#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "description/RunRecord.h"
#include "description/SeekableZstdReader.h"
#include "export/CaptureSet.h"
#include "export/SampleGap.h"
#include "platform/InputFile.h"

//! A capture opened for reading its samples in blocks, in order, from any sample on: one
//! capture file, or a run in segments read as one (the segments kept, end to end), so that
//! verify, inspect and export see the same thing whatever the files are. The exports stream
//! through captures far larger than memory.
//!
//! Reading goes by the samples the capture holds, end to end ("held" places). People number
//! samples as the run did: in a run in segments, the segments let go keep their numbers and
//! hold none to read; they are gaps of their own kind (NotKept()) where they were. HeldFrom()
//! and NumberOf() go from one to the other; for one file they are the same.
//!
//! A compressed file (.zst, zstd's seekable format) is a piece like a raw one: read by its raw
//! samples, decompressing only the frames that hold them.
//!
//! Failures come back as text that names the file and says why, for the user.
class CaptureReader {
public:
    //! What describes the capture: its sidecar, or the run's index.
    struct Description {
        //! Read: record is valid. Missing: there is none. Unreadable: there is one that cannot
        //! be read (or is of a later version). OtherCapture: it describes a capture of another
        //! length (an earlier one's, left behind by a run that could not remove it).
        enum class Status { Read, Missing, Unreadable, OtherCapture };
        Status status = Status::Missing;
        std::string path;     //!< The sidecar's or the index's path
        std::string problem;  //!< Why it is not read, in words
        //! The capture's record. For a run in segments, the run's, its failed frames placed
        //! among the samples the set holds, and samplesInFile those samples.
        RunRecord record;
    };

    //! A file of the capture and where its samples fall among the capture's.
    struct Piece {
        std::string path;
        uint64_t first = 0;  //!< Its first sample's index in the capture
        uint64_t samples = 0;
        //! The XXH3-64 checksum its sidecar (or the run's index) gives it, in hex; empty when
        //! none is known (no sidecar, a segment still open).
        std::string checksum;
        bool compressed = false;  //!< A .zst file, read through SeekableZstdReader
    };

    CaptureReader() = default;
    CaptureReader(const CaptureReader&) = delete;
    CaptureReader& operator=(const CaptureReader&) = delete;

    //! Whether path names a compressed capture file (.zst).
    static bool IsCompressed(const std::string& path);

    //! Opens path (UTF-8): a capture file, a run's index, or a segment of a run. Returns an
    //! empty string, or why it cannot be read.
    std::string Open(const std::string& path);
    //! What the capture is: one file, or a run in segments.
    const CaptureSet& Set() const { return set_; }
    const Description& Describe() const { return description_; }
    //! What a reader of the capture should know, in a line: a run in segments that has not
    //! ended (still recording, or stopped by a crash and not put right), and how far its open
    //! segment is read; a segment taken alone (CaptureSet::Note()). Empty when nothing.
    std::string Caveat() const;
    //! The segments let go, as gaps among the samples held (empty for one file).
    const std::vector<SampleGap>& NotKept() const { return notKept_; }
    //! Whole samples the capture holds.
    uint64_t Samples() const { return samples_; }
    //! Samples in the capture's numbering: those held and those of the segments let go.
    uint64_t Numbered() const;
    //! The place among the samples held of the first one held at or after sample number.
    uint64_t HeldFrom(uint64_t number) const;
    //! The number of the sample held at place held.
    uint64_t NumberOf(uint64_t held) const;
    //! The samples of the segments let go among numbers first to end - 1, as gaps placed among
    //! the samples held from HeldFrom(first) on (atSample 0: before the first of them).
    std::vector<SampleGap> NotKeptWithin(uint64_t first, uint64_t end) const;
    //! The capture's length in bytes (of one file: its length).
    uint64_t Bytes() const { return bytes_; }
    //! Whether a file ends in half a sample (an odd byte count), which reading leaves out.
    bool EndsInHalfSample() const { return halfSample_; }

    //! Moves reading to sample index (at most Samples()). Empty, or why it cannot.
    std::string Seek(uint64_t sample);
    //! Reads the next samples into block, as many as fit and the capture still holds, in the
    //! host's byte order. Returns how many; 0 at the end, or after a failure (see Problem()).
    size_t Read(std::span<uint16_t> block);
    //! Why the last Seek or Read failed; empty when none did.
    const std::string& Problem() const { return problem_; }

    //! Ends reading once stop is raised (a termination request): Read then gives nothing and
    //! Problem() says why. Every long piece of work reads the capture block by block, so that
    //! it unwinds from there, its temporary files removed on the way.
    void StopWhen(const std::atomic<bool>& stop) { stop_ = &stop; }
    //! Whether reading has ended at the stop (Problem() then says so). Work that goes on for a
    //! while without reading (filling a gap) asks.
    bool Stopped();

    //! The files of the capture, in order, each with its samples.
    const std::vector<Piece>& Pieces() const { return pieces_; }

private:
    //! Reads bytes bytes of the open piece into to; got: how many (0 at its end). Empty, or
    //! why not.
    std::string ReadPiece(char* to, size_t bytes, size_t& got);

    std::string OpenOneFile(const std::string& path);
    std::string OpenSegments();
    void DescribeOneFile();
    void DescribeSegments();
    //! Opens pieces_[piece] (the file being read), positioned at its sample at.
    std::string EnterPiece(size_t piece, uint64_t at);
    std::string Fail(const std::string& path, const std::string& what, uint32_t error);

    CaptureSet set_;
    Description description_;
    std::vector<SampleGap> notKept_;
    std::vector<uint64_t> notKeptNumbers_;  //!< The number each of notKept_ begins at
    std::vector<Piece> pieces_;
    size_t piece_ = 0;  //!< The piece file_ holds open
    platform::InputFile file_;
    SeekableZstdReader zstd_;  //!< The piece being read, when it is compressed
    uint64_t zstdAt_ = 0;      //!< Where in its content the next read of zstd_ starts
    uint64_t samples_ = 0;
    uint64_t bytes_ = 0;
    uint64_t next_ = 0;  //!< The sample the next Read starts with
    bool halfSample_ = false;
    std::string problem_;
    const std::atomic<bool>* stop_ = nullptr;
};
