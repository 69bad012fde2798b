#pragma once

#include <string>
#include <vector>

namespace platform {

//! The program's arguments after its name, as UTF-8. On Windows they are taken from the
//! command line in UTF-16 (argv holds them in the local code page, which garbles any name
//! outside it, such as a capture path with umlauts); elsewhere argv already is UTF-8.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace platform
