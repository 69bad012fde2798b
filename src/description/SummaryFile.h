#pragma once

#include <string>

#include "description/SampleSummary.h"

//! The summary file beside a capture, CAPTURE_FILE.summary: a SampleSummary in a small binary
//! layout of its own (little-endian; a header with its magic and version, a table of its
//! levels, the failed frames, then each level's records), described in docs/formats.md.
class SummaryFile {
public:
    static constexpr uint32_t Version = 1;

    //! The summary's path for a capture file.
    static std::string PathFor(const std::string& capturePath);

    //! Writes summary to path under a temporary name first; durable as a sidecar is (see
    //! platform::AtomicFile). Empty, or why it could not be written.
    static std::string Write(const std::string& path, const SampleSummary& summary, bool durable);

    struct ReadResult {
        enum class Status { Read, Missing, Unreadable } status = Status::Missing;
        SampleSummary summary;
        std::string problem;  //!< Why it is not read, in words
    };
    static ReadResult Read(const std::string& path);

    //! The summary's bytes, and a summary from bytes (empty, or what is wrong with them).
    static std::string Encode(const SampleSummary& summary);
    static std::string Decode(const std::string& bytes, SampleSummary& summary);
};
