#pragma once

#include <string>
#include <string_view>
#include <vector>

//! The bash completion of digirec, from the command line's table of options: the options of
//! recording and of each command, the commands, file names where an option takes a file, and
//! the simulated board's settings after --simulate.
class BashCompletion {
public:
    //! simulatedSettings: the words of --simulate ("clock=", "external", ...); patterns: the
    //! names its pattern= takes.
    static std::string Script(const std::vector<std::string>& simulatedSettings,
                              const std::vector<std::string>& patterns);
};
