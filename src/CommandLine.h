#pragma once

#include <string>
#include <string_view>
#include <vector>

//! What the command line asks for: digirec [options] CAPTURE_FILE.
struct CommandLine {
    std::string captureFile;    //!< The first non-option argument; empty when there is none
    std::string deviceLibrary;  //!< --device-library: a vendor library; empty: the simulation
    std::string simulate;       //!< --simulate: the simulated board's settings, as given
    bool headless = false;      //!< --headless: run without a window
    bool help = false;          //!< --help: show the help and exit
    bool version = false;       //!< --version: show the version and exit
};

//! Parses the arguments after the program name. Options may come before or after the capture
//! path, values either as the next argument or after '='; "--" ends the options, so a path
//! may start with '-'. --help and --version end parsing where they stand.
//! Throws std::invalid_argument, saying what is wrong, for a usage error.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

//! The one-line synopsis, for usage errors.
std::string UsageText();

//! The synopsis, what digirec does, every option, then the simulated board's own settings.
std::string HelpText(std::string_view simulationHelp);
