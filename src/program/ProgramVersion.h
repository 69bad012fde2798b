#pragma once

#include <string>

//! What `digirec --version` prints: "digirec 0.1.0 (commit 1a2b3c4)", the version and the commit
//! the program was built from ("1a2b3c4-modified" when built from a changed tree), or
//! "digirec 0.1.0" alone when it was built from sources that name no commit.
std::string VersionLine();
