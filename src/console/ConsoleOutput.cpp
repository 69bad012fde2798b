/*
 * Writes and flushes one line, then clears the stream's error flag so that a failure does not
 * linger.
 */
#include "console/ConsoleOutput.h"

void ConsoleOutput::PrintLine(std::FILE* stream, const std::string& text) {
    std::fprintf(stream, "%s\n", text.c_str());
    std::fflush(stream);
    std::clearerr(stream);
}
