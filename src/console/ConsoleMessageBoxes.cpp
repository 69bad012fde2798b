/*
 * Turns each box into a line on standard error and returns an answer at once, so the caller never
 * blocks.
 */
#include "console/ConsoleMessageBoxes.h"

#include <cstdio>

#include "console/ConsoleOutput.h"

namespace {

// Caption "A" with text "b" prints "digirec: A: b"; an empty caption drops its colon too, giving
// "digirec: b".
void Print(const std::string& caption, const std::string& text) {
    ConsoleOutput::PrintLine(stderr,
                             "digirec: " + (caption.empty() ? text : caption + ": " + text));
}

}  // namespace

MessageBoxes::Button ConsoleMessageBoxes::Question(const std::string& caption,
                                                   const std::string& text, unsigned,
                                                   Button defaultButton) {
    Print(caption, text);
    // The set of buttons offered plays no part; the caller's default is the answer.
    return defaultButton;
}

MessageBoxes::Button ConsoleMessageBoxes::Warning(const std::string& caption,
                                                  const std::string& text) {
    Print(caption, text);
    return Ok;
}

MessageBoxes::Button ConsoleMessageBoxes::Error(const std::string& caption,
                                                const std::string& text) {
    Print(caption, text);
    return Ok;
}
