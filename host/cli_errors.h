// The command line's own mistakes, each said in one line: what is wrong and what would be right.
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace oa {

// Records what a right value of `option` looks like ("text, csv or markdown", "a whole number
// from 1 to 100"); the complaint about a wrong or missing value uses it. Returns the option.
CLI::Option* expect(CLI::Option* option, const std::string& right);

// The one line (without the "oa: " prefix) for a parse error of `app` on these arguments
// (argv without the program name). Not for help or version requests.
std::string usageProblem(const CLI::App& app, const CLI::ParseError& error, const std::vector<std::string>& args);

}  // namespace oa
