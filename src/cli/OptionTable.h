#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>

//! One option of the command line, as --help, the manual page and the shell's completion
//! describe it, and as the parser takes it: the parser accepts exactly the options listed here,
//! so that none of them can describe an option that does not exist, or miss one.
struct OptionEntry {
    std::string_view shortName;  //!< "-h"; empty when there is none
    std::string_view longName;   //!< "--help"
    std::string_view valueName;  //!< "PATH"; empty for an option that takes no value
    //! What it does; --help and the manual wrap it to their widths.
    std::string_view help;
    //! What the shell completes its value with.
    enum class Completion { None, File, SimulatedBoard } completion = Completion::None;
    //! The value may be left out ("--capture-dir" alone); help shows it in brackets.
    bool valueOptional = false;
};

//! A command, named by the first argument.
struct CommandEntry {
    std::string_view name;
    std::string_view synopsis;  //!< After "digirec "
    std::string_view summary;   //!< One line
};

//! The options of a recording run.
std::span<const OptionEntry> RecordOptionTable();
//! The options of digirec verify.
std::span<const OptionEntry> VerifyOptionTable();
//! The options of digirec export that this build can carry out.
std::span<const OptionEntry> ExportOptionTable();
//! The options of digirec inspect.
std::span<const OptionEntry> InspectOptionTable();
//! The options of digirec compress and decompress.
std::span<const OptionEntry> ConvertOptionTable();
//! The commands besides recording.
std::span<const CommandEntry> CommandTable();
//! The exit statuses of a run without a window: status, then its meaning in lines.
std::span<const std::pair<int, std::string_view>> RecordExitStatusTable();

//! The options as --help lists them: two columns, the second at helpColumn, its lines aligned.
std::string OptionLines(std::span<const OptionEntry> options, size_t helpColumn);
