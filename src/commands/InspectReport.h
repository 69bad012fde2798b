#pragma once

#include <string>

#include "commands/Inspection.h"

//! What inspect prints: a table for people, or one JSON document for scripts (its field
//! names are listed in docs/formats.md).
class InspectReport {
public:
    static std::string Table(const Inspection& inspection);
    static std::string Json(const Inspection& inspection);
};
