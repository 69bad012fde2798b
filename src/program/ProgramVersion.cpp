/*
 * Joins the version and the commit, where known, into one text line.
 */
#include "program/ProgramVersion.h"

#include "DigirecCommit.h"

std::string VersionLine() {
    const std::string commit = DIGIREC_COMMIT;
    std::string line = "digirec " DIGIREC_VERSION;
    if (!commit.empty()) line += " (commit " + commit + ")";
    return line;
}
