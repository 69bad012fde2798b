#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/ExportOptions.h"
#include "commands/VerifyOptions.h"

//! What the command line asks for: digirec [options] CAPTURE_FILE, which records, or one of the
//! commands that work on a capture afterwards (digirec verify ..., digirec export ...).
struct CommandLine {
    //! What digirec is to do: the first argument "verify" or "export" chooses a command.
    enum class Command { Record, Verify, Export };

    Command command = Command::Record;

    // Recording.
    std::string captureFile;    //!< The first non-option argument; empty when there is none
    std::string deviceLibrary;  //!< --device-library: a vendor library; empty: the simulation
    std::string simulate;       //!< --simulate: the simulated board's settings, as given
    bool headless = false;      //!< --headless: run without a window
    bool noSidecar = false;     //!< --no-sidecar: write no CAPTURE_FILE.json beside the capture
    bool stream = false;        //!< --stream: write the frames to the file while the run goes on
    double syncSeconds = 0;     //!< --sync: with --stream, flush to the disk this often; 0: never
    std::optional<uint32_t> frameLimit;  //!< --frame-limit: stop after this many frames attempted
    //! --capture-dir [DIR]: each run a new capture file in DIR; empty DIR: the default folder
    //! (a digirec folder in the user's documents). Not with CAPTURE_FILE.
    std::optional<std::string> captureDir;

    bool help = false;     //!< --help: show the help (of the command, if one is chosen) and exit
    bool version = false;  //!< --version: show the version and exit

    VerifyOptions verify;         //!< digirec verify's arguments (Command::Verify only)
    ExportOptions exportOptions;  //!< digirec export's arguments (Command::Export only)
};

//! The command that the arguments after the program name choose: their first one alone.
CommandLine::Command ChosenCommand(const std::vector<std::string>& arguments);

//! Parses the arguments after the program name. Options may come before or after the capture
//! path, values either as the next argument or after '='; "--" ends the options, so a path
//! may start with '-' (and `digirec -- verify` records into a file named "verify"). --help and
//! --version end parsing where they stand.
//! Throws std::invalid_argument, saying what is wrong in one line, for a usage error.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

//! The one-line synopsis of recording or of a command, for usage errors.
std::string UsageText(CommandLine::Command command = CommandLine::Command::Record);

//! The synopses, what digirec does, every option, the commands, the exit statuses, then the
//! simulated board's own settings. Its first line is UsageText().
std::string HelpText(std::string_view simulationHelp);

//! `digirec verify --help`: its synopsis, what it checks, its options and exit statuses.
std::string VerifyHelpText();

//! `digirec export --help`: its synopsis, the formats, its options and exit statuses.
std::string ExportHelpText();
