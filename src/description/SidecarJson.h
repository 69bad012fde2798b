#pragma once

#include <exception>
#include <string>

#include <nlohmann/json.hpp>

#include "description/JsonField.h"
#include "description/RunRecord.h"

//! The JSON that a capture's sidecar and a run's index share: a RunRecord as an object, read
//! back and checked against what the format allows, and the reading of such a file with what
//! went wrong said in words. Sidecar and RunIndexFile are its two users.
class SidecarJson {
public:
    //! The record as a JSON object under the format's name and version.
    static nlohmann::ordered_json Object(const RunRecord& record, const char* formatName,
                                         int version);
    //! Text that may be absent: null when empty.
    static nlohmann::ordered_json OrNull(const std::string& text);
    //! The object as the file's text.
    static std::string Text(const nlohmann::ordered_json& object);

    //! The record in j; throws JsonField::Unfit naming the first field that the format forbids.
    static RunRecord RecordFrom(const JsonField& j);
    //! "format.name"; throws JsonField::Unfit saying the file is not what ("digirec sidecar").
    static std::string FormatName(const JsonField& j, const char* what);

    //! A JSON file read and parsed; problem says why not (missing: it does not exist).
    struct Loaded {
        nlohmann::json value;
        bool missing = false;
        std::string problem;
    };
    //! Reads and parses the file at path; what names it in a problem ("sidecar", "run index").
    static Loaded Load(const std::string& path, const std::string& what);
    //! Why the file at path cannot be read, from the error that reading it raised.
    static std::string Unreadable(const std::string& path, const std::string& what,
                                  const std::exception& error);
    //! The file at path is of a later format version than this program reads.
    static std::string LaterVersion(const std::string& path, const std::string& what, int version,
                                    int readable);
};
