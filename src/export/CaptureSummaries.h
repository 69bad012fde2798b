#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "description/SampleSummary.h"
#include "export/CaptureReader.h"

//! The summaries of a capture's files (CAPTURE_FILE.summary beside each file, or each segment
//! of a run), each taken only when it matches its file: the samples it sums up are the file's,
//! and its checksum is the one the file's sidecar (or the run's index) gives. A summary left by
//! an earlier capture, or by a run that crashed, is left aside, and the samples are read.
class CaptureSummaries {
public:
    //! Reads the summary of each file of capture. Returns what a reader should be told: each
    //! summary found and left aside, and why.
    std::vector<std::string> Load(const CaptureReader& capture);

    //! The summary of file piece of the capture (CaptureReader::Pieces()); null: none.
    const SampleSummary* Of(size_t piece) const;
    //! Whether any file has one.
    bool Any() const;
    //! Files with no summary beside them at all that could have one: their checksum is known
    //! to check it against. (One left aside stays until inspect --index makes it again.)
    std::vector<size_t> Lacking(const CaptureReader& capture) const;

    //! Makes the summary of file piece by reading it whole, checks it against the file's
    //! checksum, writes it beside the file, and takes it. Empty when made (and written), or
    //! why not; a summary made that could not be written is still taken.
    std::string Make(CaptureReader& capture, size_t piece);

private:
    std::vector<std::optional<SampleSummary>> summaries_;
    std::vector<bool> found_;  //!< Whether each file has a summary beside it, good or not
};
