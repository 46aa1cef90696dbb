// The command line's own mistakes phrased as one line each. The parser reports a kind of error
// and a short English text; the user gets one line that names the command, the argument at fault
// and what it should have been.
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "commands/arguments.h"

namespace oa {

// The one line (without the "oa: " prefix) for a parse error of `app` on these arguments (argv
// without the program name), with what a right value of each option looks like. Not for help or
// version requests.
std::string usageProblem(const CLI::App& app, const CLI::ParseError& error, const std::vector<std::string>& args,
                         const Expectations& expectations);

}  // namespace oa
