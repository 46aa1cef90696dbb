// How the command line names its arguments to the user, in the help and in the complaints alike:
// "--format" for an option, "RESULTS" for a positional argument, "oa grade DF1 DF2 F" for a usage.
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace oa {

bool isPositional(const CLI::Option* o);

// "--format" for an option, "F" or "RESULTS" for a positional argument.
std::string label(const CLI::Option* o);

// "oa grade DF1 DF2 F" and, when the command has options, " [options]".
std::string usage(const CLI::App& command);

// The command's options, --help left out: "--format", "--template", ...
std::vector<std::string> optionNames(const CLI::App& command);

// The commands, aliases left out: "arrays, plan, analyse, ...".
std::vector<std::string> commandNames(const CLI::App& app);

}  // namespace oa
