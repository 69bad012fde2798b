#pragma once

#include <string>
#include <string_view>

//! The manual page digirec(1), in roff, from the command line's table of options: the same
//! options, commands and exit statuses as --help, with the simulated board's settings.
class ManPage {
public:
    //! docFolder: where the README and docs/ are installed (/usr/share/doc/digirec).
    static std::string Text(std::string_view version, std::string_view simulationHelp,
                            std::string_view docFolder);
};
