#pragma once

#include <cstdint>
#include <string>

#include "description/RunRecord.h"

//! A capture's sidecar: CAPTURE_FILE.json beside it, a JSON file that describes the capture
//! (RunRecord) for people and for tools.
class Sidecar {
public:
    //! The sidecar's path for a capture file: the same path with ".json" added.
    static std::string PathFor(const std::string& captureFile);

    //! The record as JSON text.
    static std::string ToJson(const RunRecord& record);

    //! Writes the record to path atomically: a temporary file in the same folder, renamed over
    //! path once it is complete; durable: made to reach the disk too (see AtomicFile).
    //! Returns an empty string, or why it could not.
    static std::string Write(const std::string& path, const RunRecord& record,
                             bool durable = false);

    //! What reading a sidecar found.
    struct ReadResult {
        enum class Status { Read, Missing, Unreadable, LaterVersion } status = Status::Missing;
        RunRecord record;     //!< Valid when status is Read
        std::string problem;  //!< Why it is not, in words (empty when Read)
    };
    //! Reads and checks the sidecar at path: it must be one, of a version this program reads,
    //! and hold nothing the format forbids; the problem names the first field that is wrong.
    static ReadResult Read(const std::string& path);

    //! Why record does not describe captureFile, which holds bytes bytes: empty when it may.
    //! A sidecar that a run could not replace or remove stays beside a newer capture; its gaps
    //! and clock belong to another file.
    static std::string Mismatch(const RunRecord& record, const std::string& captureFile,
                                uint64_t bytes);
};
