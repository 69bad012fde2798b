#pragma once

#include <string>

#include "commands/CaptureVerifier.h"

//! A verdict's lines as verify prints them, one per line, for a test's message or its search.
inline std::string VerdictText(const CaptureVerifier::Verdict& verdict) {
    std::string text;
    for (const std::string& line : verdict.lines) text += line + "\n";
    return text;
}
