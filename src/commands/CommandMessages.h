#pragma once

#include <string>

//! What a command (export, inspect) says on the standard error, each line
//! "digirec <command>: <text>", and the exit status that goes with it.
class CommandMessages {
public:
    explicit constexpr CommandMessages(const char* command) : command_(command) {}

    //! A command line it cannot run: the line, then 2.
    int Usage(const std::string& problem) const;
    //! A run that failed: the line, then 1.
    int Failed(const std::string& problem) const;
    //! A remark on a run that goes on.
    void Note(const std::string& message) const;

private:
    const char* command_;
};
