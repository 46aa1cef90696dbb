// The command line: the arguments (argv without the program name) parsed into the options
// struct of the command typed, by the rows of the command table (commands/command_table.h). All
// the parse's state lives in one call; the parser's headers are included by commands/*_args.cpp
// and the parse's own files alone (they take the longest to compile).
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "commands/command_table.h"
#include "commands/commands.h"

namespace oa {

struct CommandLine {
    std::string libDir;  // --lib-dir
    Command command;
};

// The parsed command line, or the exit code when parsing ends the program: help or the version
// printed on `out` (0), or a usage problem printed on `err` as one "oa: " line (2). A value the
// parser cannot check throws InputError; a command typed that no row turns into its options is
// an internal error (std::logic_error).
std::variant<CommandLine, int> parseCommandLine(const std::vector<std::string>& args, std::ostream& out,
                                                std::ostream& err);

// The same with the commands of `table` (the unit tests' own rows).
std::variant<CommandLine, int> parseCommandLine(const std::vector<std::string>& args, std::ostream& out,
                                                std::ostream& err, std::span<const CommandRow> table);

}  // namespace oa
