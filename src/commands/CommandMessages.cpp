/*
 * Prints a command's message through Note and hands back the exit status, so a caller can return
 * the call itself.
 */
#include "commands/CommandMessages.h"

#include <cstdio>

int CommandMessages::Usage(const std::string& problem) const {
    Note(problem);
    return 2;
}

int CommandMessages::Failed(const std::string& problem) const {
    Note(problem);
    return 1;
}

void CommandMessages::Note(const std::string& message) const {
    std::fprintf(stderr, "digirec %s: %s\n", command_, message.c_str());
}
