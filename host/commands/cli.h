// The command line: every command's options, parsed into its options struct. The parser's
// headers are included here alone (they are the slowest part of the build).
#pragma once

#include <optional>
#include <string>

#include "commands/commands.h"

namespace oa {

struct CommandLine {
    std::string libDir;  // --lib-dir
    Command command;
};

// The parsed command line, or the exit code when parsing ends the program: help or the
// version printed (0), or a usage problem printed as one "oa: " line (2).
std::variant<CommandLine, int> parseCommandLine(int argc, char** argv);

}  // namespace oa
