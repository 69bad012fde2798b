#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capture/TriggerCondition.h"
#include "commands/ConvertOptions.h"
#include "commands/ExportOptions.h"
#include "commands/InspectOptions.h"
#include "commands/VerifyOptions.h"

//! What the command line asks for: digirec [options] CAPTURE_FILE, which records, or one of the
//! commands that work on a capture afterwards (digirec verify ..., digirec export ...).
struct CommandLine {
    //! What digirec is to do: the first argument "verify", "export" or "help" chooses a command.
    enum class Command { Record, Verify, Export, Inspect, Compress, Decompress, Help };

    Command command = Command::Record;

    // Recording.
    std::string captureFile;    //!< The first non-option argument; empty when there is none
    std::string deviceLibrary;  //!< --device-library: a vendor library; empty: the simulation
    std::string simulate;       //!< --simulate: the simulated board's settings, as given
    bool headless = false;      //!< --headless: run without a window
    bool noSidecar = false;     //!< --no-sidecar: write no CAPTURE_FILE.json beside the capture
    bool compress = false;      //!< --compress: write the capture in zstd's seekable format
    bool stream = false;        //!< --stream: write the frames to the file while the run goes on
    bool rearm = false;         //!< --rearm: each triggered event a segment, then wait for the next
    double syncSeconds = 0;     //!< --sync: with --stream, flush to the disk this often; 0: never
    std::optional<uint64_t> splitBytes;     //!< --split SIZE: bytes per segment at most
    std::optional<uint64_t> splitMs;        //!< --split DURATION: milliseconds per segment
    std::optional<uint32_t> keep;           //!< --keep: closed segments kept at most
    std::optional<uint64_t> keepFreeBytes;  //!< --keep-free: free space the run leaves
    std::optional<uint32_t> frameLimit;  //!< --frame-limit: stop after this many frames attempted
    std::optional<uint64_t> samples;     //!< --samples: stop once this many samples are kept
    std::optional<uint64_t> timeMs;      //!< --time: stop after this many milliseconds of capture
    std::optional<int32_t> board;        //!< --board: the device index to record from
    std::optional<TriggerCondition> trigger;      //!< --trigger: keep samples from it on
    std::optional<TriggerCondition> stopTrigger;  //!< --stop-trigger: end the run at it
    std::optional<uint64_t> preTriggerSamples;    //!< --pre-trigger N: history in samples
    std::optional<uint64_t> preTriggerMs;         //!< --pre-trigger DURATION: in milliseconds
    bool list = false;                            //!< --list: list the boards present and exit
    bool json = false;                            //!< --json: with --list, as JSON
    bool quiet = false;                           //!< -q, --quiet: no log lines on standard output
    std::string events;  //!< --events: where the run's events go; empty: nowhere
    //! --capture-dir [DIR]: each run a new capture file in DIR; empty DIR: the default folder
    //! (a digirec folder in the user's documents). Not with CAPTURE_FILE.
    std::optional<std::string> captureDir;

    bool help = false;  //!< -h, --help: show the help (of the command, if one is chosen) and exit
    bool version = false;  //!< -V, --version: show the version and exit
    //! digirec help [COMMAND]: the command whose help to show; Record for digirec's own.
    Command helpTopic = Command::Record;

    VerifyOptions verify;         //!< digirec verify's arguments (Command::Verify only)
    ExportOptions exportOptions;  //!< digirec export's arguments (Command::Export only)
    InspectOptions inspect;       //!< digirec inspect's arguments (Command::Inspect only)
    ConvertOptions convert;  //!< digirec compress's or decompress's (Command::Compress, Decompress)
};

//! The command that the arguments after the program name choose: their first one alone.
CommandLine::Command ChosenCommand(const std::vector<std::string>& arguments);

//! Parses the arguments after the program name. Options may come before or after the capture
//! path, values either as the next argument or after '='; "--" ends the options, so a path
//! may start with '-' (and `digirec -- verify` records into a file named "verify"). --help and
//! --version (-h, -V) end parsing where they stand.
//! Throws std::invalid_argument, saying what is wrong in one line, for a usage error.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

//! The help that `digirec help topic` and `digirec topic --help` show.
std::string HelpFor(CommandLine::Command topic, std::string_view simulationHelp);

//! The one-line synopsis of recording or of a command, for usage errors.
std::string UsageText(CommandLine::Command command = CommandLine::Command::Record);

//! The synopses, what digirec does, every option, the commands, the exit statuses, then the
//! simulated board's own settings. Its first line is UsageText().
std::string HelpText(std::string_view simulationHelp);

//! `digirec verify --help`: its synopsis, what it checks, its options and exit statuses.
std::string VerifyHelpText();

//! `digirec compress --help` and `digirec decompress --help`.
std::string ConvertHelpText(bool compress);

//! `digirec export --help`: its synopsis, the formats, its options and exit statuses.
std::string ExportHelpText();

//! `digirec inspect --help`: its synopsis, what it shows, its options and exit statuses.
std::string InspectHelpText();
