#pragma once

#include <cstdint>
#include <string>

#include "description/RunIndex.h"

//! The index of a run in segments on disk: CAPTURE_PATH.json, where a run of one file has its
//! sidecar, with the segments beside it as a numbered series ("cap.bin" -> "cap.000001.bin",
//! "cap.000002.bin", ...), each with a sidecar of its own.
class RunIndexFile {
public:
    //! The index's path for a capture path: the same path with ".json" added.
    static std::string PathFor(const std::string& capturePath);
    //! The path of segment index (from 1) of the run whose capture path is capturePath: the
    //! number, six digits or more, before the file name's last extension ("cap.000001.bin"),
    //! or at its end when it has none ("cap.000001").
    static std::string SegmentPath(const std::string& capturePath, uint32_t index,
                                   bool compressed = false);

    //! The index as JSON text.
    static std::string ToJson(const RunIndex& index);
    //! Writes it to path atomically (see Sidecar::Write); durable: made to reach the disk too.
    //! Returns an empty string, or why it could not.
    static std::string Write(const std::string& path, const RunIndex& index, bool durable);

    //! What reading an index found. NotAnIndex: the file is a capture's sidecar (or some other
    //! JSON); a reader then takes the path as one capture.
    struct ReadResult {
        enum class Status { Read, Missing, Unreadable, NotAnIndex, LaterVersion };
        Status status = Status::Missing;
        RunIndex index;       //!< Valid when status is Read
        std::string problem;  //!< Why it is not, in words (empty when Read)
    };
    //! Reads and checks the index at path; the problem names the first field that is wrong.
    static ReadResult Read(const std::string& path);
};
